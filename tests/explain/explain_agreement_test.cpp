// The explainer reads packets as the sign does. For texts: rewriting a
// text from the pieces the explainer found (every code with the value it
// says the sign takes, written plainly; codes it says do nothing left out)
// must show exactly what the original shows, pixel for pixel, so every
// code's length and every mask agrees with the layout. For commands: the
// values it names are the ones the interpreter stores.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ExplainPacket.h"
#include "Moving/TNasun.h"
#include "TestBytes.h"
#include "TestPlatform.h"
#include "Tsiml.h"

namespace {

using explain::Piece;
using explain::PieceKind;

// The payload rewritten from the explainer's pieces of packet.
std::string Rewritten(const explain::Explanation& x, const std::vector<uint8_t>& packet) {
  // Only the payload is rebuilt, without start byte or address, because the caller adds "02 FF"
  // itself. Pieces that draw are copied byte for byte, and codes are written in their plainest
  // form from the value the explainer gives.
  std::string out;
  auto original = [&](const Piece& p) {
    // Copies the bytes the piece covers, p.length bytes from packet index p.at, so each piece's
    // span has to lie inside the packet.
    out.append(packet.begin() + p.at, packet.begin() + p.at + p.length);
  };
  // Turns 0 to 9 into its ASCII digit: 3 becomes '3'.
  auto digit = [](int v) { return static_cast<char>('0' + v); };
  for (const Piece& p : x.pieces) {
    switch (p.kind) {
      case PieceKind::Characters:
      // Moving sections are copied whole, codes inside them included, so the rewritten packet
      // hands over the same bytes as the original.
      case PieceKind::Moving: original(p); break;
      // An end byte is written only where the explainer found one, so a packet without an end byte
      // is rewritten without one.
      case PieceKind::EndByte: out += '\x03'; break;
      case PieceKind::Code:
        switch (p.letter) {
          case 'C':
            // A negative value stands for the line break "$CR"; any other value is the ink digit,
            // so value 2 gives "$C2".
            out += p.value < 0 ? std::string("$CR") : std::string("$C") + digit(p.value);
            break;
          case 'F':
          case 'P':
          // These codes take one digit, written straight from the value: 'U' with 3 gives "$U3".
          case 'U': out += std::string("$") + static_cast<char>(p.letter) + digit(p.value); break;
          case 'J':
            // A bar of zero width draws nothing and is left out. Wider bars are padded to three
            // digits, so 10 gives "$J010" and 7 gives "$J007".
            if (p.value > 0) {
              const std::string digits = std::to_string(p.value);
              out += "$J" + std::string(3 - digits.size(), '0') + digits;
            }
            break;
          case 'H':
          case 'N':
            // A negative value marks an H or N code the explainer says does nothing, so no code is
            // written.
            if (p.value >= 0)
              out += std::string("$") + static_cast<char>(p.letter) + digit(p.value);
            break;
          case 'I':
            // Only a single-digit variable number can be written as "$I" and a digit; 10 and up
            // are left out.
            if (p.value < 10) out += std::string("$I") + digit(p.value);
            break;
          case 'M': out += "$M"; break;  // a later "$M", ignored either way
          default: break;                // no code: nothing
        }
        break;
      // Start byte, address and any other kind write nothing here.
      default: break;
    }
  }
  return out;
}

// One engine with a test platform for one display type. The test builds two of them so the
// original and the rewritten packet are laid out on identical signs.
class Sign {
public:
  Sign(const char* columns, const char* lines, const char* rows, bool color) {
    platform.fontDirectories = {LUMIDOT_FONT_DIR};
    platform.choices = {columns, lines, rows, color};
    engine = std::make_shared<Tsiml>(platform);
    // Begin has to succeed and load a font; otherwise both pictures would be empty and would
    // compare equal whatever the bytes.
    EXPECT_TRUE(engine->Begin());
    EXPECT_FALSE(engine->LoadedFontPath.empty());
  }
  ~Sign() { platform.startedThreads.clear(); }
  // The packet taken and laid out once, from a cleared display.
  void Show(const std::vector<uint8_t>& packet) {
    // Threads left from the packet before are dropped, so startedThreads tells only about this
    // packet, which the moving-section check reads.
    platform.startedThreads.clear();
    platform.mailbox.Publish(packet);
    engine->TakePacket();
    // The frames are cleared before layout, so leftovers from the packet before cannot make two
    // different packets give equal pictures.
    engine->ClearFrames();
    engine->LayoutText();
  }
  TestPlatform platform;
  std::shared_ptr<Tsiml> engine;
};

// Joins up to 39 tokens drawn from single bytes, code letters, digits, the end byte, a zero byte,
// two high bytes and whole codes. Random texts therefore often contain codes with odd or missing
// arguments.
std::string RandomText(std::mt19937& random) {
  static const std::string tokens[] = {"$",
                                       "C",
                                       "R",
                                       "F",
                                       "P",
                                       "U",
                                       "J",
                                       "H",
                                       "N",
                                       "I",
                                       "M",
                                       "0",
                                       "1",
                                       "2",
                                       "3",
                                       "5",
                                       "9",
                                       ":",
                                       "?",
                                       "A",
                                       "W",
                                       "x",
                                       "c",
                                       "g",
                                       " ",
                                       "-",
                                       "+",
                                       "\x03",
                                       std::string(1, '\0'),
                                       "\x80",
                                       "\xE8",
                                       "$C",
                                       "$CR",
                                       "$M",
                                       "$J",
                                       "$J0",
                                       "$U3",
                                       "$U1",
                                       "$I0",
                                       "$H0",
                                       "$N3"};
  std::string text;
  // The count runs from 0 to 39, so an empty text is possible.
  const int count = static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) text += tokens[random() % std::size(tokens)];
  return text;
}

TEST(ExplainAgreement, ATextRewrittenFromItsPiecesShowsTheSame) {
  // A fixed seed makes the 1500 rounds on each display type repeatable.
  std::mt19937 random(2026);
  struct Geometry {
    const char *columns, *lines, *rows;
    bool color;
  };
  for (const Geometry g : {Geometry{"240", "16", "4", true}, Geometry{"96", "10", "2", false}}) {
    Sign original(g.columns, g.lines, g.rows, g.color);
    Sign rewritten(g.columns, g.lines, g.rows, g.color);
    const explain::SignGeometry sign{std::stoi(g.columns), std::stoi(g.lines), std::stoi(g.rows),
                                     g.color};
    for (int round = 0; round < 1500; ++round) {
      const std::string text = RandomText(random);
      // With or without the end byte, and sometimes with bytes after it.
      std::vector<uint8_t> packet = testbytes::Frame(text);
      // In rounds 1, 4, 7 and so on the end byte that Frame appended is dropped.
      if (round % 3 == 1) packet.pop_back();
      // In rounds 2, 7, 12 and so on four bytes follow. In round 7 the end byte is also dropped,
      // so the four bytes become part of the text.
      if (round % 5 == 2) packet.insert(packet.end(), {'$', 'C', '2', 'Z'});
      const explain::Explanation x = explain::ExplainPacket(packet, sign);
      // Commands are checked by the tests below; this test compares texts only.
      if (x.command) continue;
      const std::string again = Rewritten(x, packet);
      // The same start byte and default address 0xFF as Frame, so only the payload differs.
      std::vector<uint8_t> packetAgain{0x02, 0xFF};
      packetAgain.insert(packetAgain.end(), again.begin(), again.end());
      SCOPED_TRACE(testing::PrintToString(std::string(packet.begin(), packet.end())) + " -> " +
                   testing::PrintToString(again));

      original.Show(packet);
      rewritten.Show(packetAgain);
      // Both flash phases are compared over the whole kFrameSize bytes.
      ASSERT_EQ(std::memcmp(original.engine->FrameA, rewritten.engine->FrameA, kFrameSize), 0);
      ASSERT_EQ(std::memcmp(original.engine->FrameB, rewritten.engine->FrameB, kFrameSize), 0);

      // A moving section handed over is the one the explainer found (the
      // pass may stop before it), and it ends where the layout goes on.
      const auto& threads = original.platform.startedThreads;
      // With several moving pieces the last one is kept.
      const Piece* moving = nullptr;
      for (const Piece& p : x.pieces)
        if (p.kind == PieceKind::Moving) moving = &p;
      // If the explainer found no moving section, the sign must not have started a thread for one.
      if (!moving) {
        ASSERT_TRUE(threads.empty());
      }
      // This runs only when a thread started, which the assert above ties to a moving piece
      // existing. MoveResume counts from the payload, hence +2: a piece at 4 of length 6 ends at
      // 10, so MoveResume must be 8.
      if (!threads.empty() && moving->at + moving->length < packet.size()) {
        EXPECT_EQ(moving->at + moving->length, original.engine->MoveResume + 2u);
      }
    }
  }
}

// The value pieces of a command, by the argument byte they stand for.
int ValueAt(const explain::Explanation& x, std::size_t at) {
  // Byte 4 is the first argument, after start byte, address, '$' and the letter.
  for (const Piece& p : x.pieces)
    if (p.kind == PieceKind::Argument && p.at == at) return p.value;
  // A missing piece fails the test, but -1 is returned so the caller's comparison runs and reports
  // too.
  ADD_FAILURE() << "no argument at byte " << at;
  return -1;
}

TEST(ExplainAgreement, CommandValuesAreTheOnesTheInterpreterStores) {
  TestPlatform platform;
  auto engine = std::make_shared<Tsiml>(platform);
  // Parameters are reset before every packet so a value stored by the packet before cannot pass as
  // this one's. The explanation uses a default-built geometry.
  auto run = [&](const std::vector<uint8_t>& packet) {
    platform.parameters = DeviceParameters{};
    platform.mailbox.Publish(packet);
    engine->TakePacket();
    return explain::ExplainPacket(packet, {});
  };
  std::vector<int> seconds;
  // Every seventh byte from 0 to 252 plus edge bytes: the end byte, 100, 101, 0x7F, 0x80 and 0xFF.
  for (int b = 0; b < 256; b += 7) seconds.push_back(b);
  for (int b : {0x03, 0x64, 0x65, 0x7F, 0x80, 0xFF}) seconds.push_back(b);
  for (int a4 = 0; a4 < 256; ++a4) {
    for (int a5 : seconds) {
      const std::string args{static_cast<char>(a4), static_cast<char>(a5)};
      const auto b = run(testbytes::Frame("$B" + args));
      ASSERT_EQ(platform.parameters.JasStatus, ValueAt(b, 4));
      ASSERT_EQ(platform.parameters.JasCount, ValueAt(b, 5));
      const auto g = run(testbytes::Frame("$G" + args));
      const int period = ValueAt(g, 4), percent = ValueAt(g, 5);
      // On is period × percent / 100 in integers, and off is the rest wrapped into 0 to 255.
      // Period 10 at 50 % gives on 5 and off 5; on 12 of period 10 would give off 254.
      ASSERT_EQ(platform.parameters.FlashOn, period * percent / 100);
      ASSERT_EQ(platform.parameters.FlashOff, (period - period * percent / 100 + 256) % 256);
    }
    // "$A" takes one argument byte, so it is checked once per first byte.
    const auto a = run(testbytes::Frame(std::string("$A") + static_cast<char>(a4)));
    ASSERT_EQ(platform.parameters.Clear, ValueAt(a, 4));
  }

  // "$Z": the variable gets the value the explainer names, zero-filled.
  std::mt19937 random(5);
  // After "$Z" come 0 to 23 bytes, about a quarter of them end bytes and the rest random.
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> packet{0x02, 0xFF, '$', 'Z'};
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i)
      packet.push_back(static_cast<uint8_t>(random() % 4 == 0 ? 0x03 : random() % 256));
    // Every variable starts as spaces so any variable the command writes shows up against the
    // expected copy, which starts the same way.
    std::memset(engine->Variables, ' ', sizeof engine->Variables);
    const auto x = run(packet);
    ASSERT_TRUE(x.command);
    const int n = ValueAt(x, 4);
    uint8_t expected[kVariableCount][kVariableSize];
    std::memset(expected, ' ', sizeof expected);
    // Only a variable number in range changes anything: that one variable is zero-filled, then
    // takes the value bytes from packet index 5. Every other variable stays spaces.
    if (n < kVariableCount) {
      std::memset(expected[n], 0, kVariableSize);
      const Piece* value = nullptr;
      for (const Piece& p : x.pieces)
        if (p.kind == PieceKind::Argument && p.at == 5) value = &p;
      ASSERT_NE(value, nullptr);
      // The value copied is at most 15 bytes long.
      ASSERT_LE(value->length, 15u);
      std::memcpy(expected[n], packet.data() + 5, value->length);
    }
    ASSERT_EQ(std::memcmp(engine->Variables, expected, sizeof expected), 0) << "variable " << n;
  }
}

TEST(ExplainAgreement, CommandOrTextAsTheInterpreterDecides) {
  TestPlatform platform;
  auto engine = std::make_shared<Tsiml>(platform);
  for (int c = 0; c < 256; ++c) {
    for (uint8_t third : {uint8_t{'$'}, uint8_t{'A'}}) {
      // With 'A' as the third byte the packet is a text; with '$', the byte after it decides.
      const std::vector<uint8_t> packet{0x02, 0xFF, third, static_cast<uint8_t>(c), 0x03};
      platform.mailbox.Publish(packet);
      engine->TakePacket();
      const auto x = explain::ExplainPacket(packet, {});
      ASSERT_EQ(x.status, engine->StatusText);
      // The interpreter's status text other than "Write Data" marks a command, and the explainer
      // must say the same.
      ASSERT_EQ(x.command, engine->StatusText != "Write Data");
    }
  }
}

}  // namespace
