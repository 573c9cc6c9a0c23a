// The packet interpreter: commands, their status lines and their effect on
// the device parameters, texts, variables and the start-up text.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "Packet.h"
#include "TestPlatform.h"
#include "Tsiml.h"

namespace {

// Copies a string byte for byte so payloads can be written as literals; an empty string gives an
// empty vector.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Every test gets a fresh platform and engine, so parameters, log and buffers start at their
// defaults.
class PacketsTest : public ::testing::Test {
protected:
  TestPlatform platform;
  // Built from platform, which must stay declared first because members are initialised in
  // declaration order.
  std::shared_ptr<Tsiml> engine = std::make_shared<Tsiml>(platform);

  // Publishes and takes at once, so the packet just published is the one interpreted.
  void Deliver(const std::vector<uint8_t>& packet) {
    platform.mailbox.Publish(packet);
    engine->TakePacket();
  }
  // Address 0xFF unless a test passes another; AnyAddressIsTaken shows that 0x05 is accepted too.
  void DeliverPayload(const std::string& payload, uint8_t address = 0xFF) {
    const auto bytes = Bytes(payload);
    Deliver(BuildPacket(bytes, address));
  }
  // Reads TextBuffer up to its first zero byte, so a kept end byte 0x03 shows as the last
  // character.
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(engine->TextBuffer));
  }
};

// The status is expected both as the only log line and in StatusText; expect edits a default
// DeviceParameters into the wanted result.
struct CommandCase {
  const char* name;
  std::vector<uint8_t> payload;
  const char* status;
  std::function<void(DeviceParameters&)> expect;  // expected change of the defaults
};

// Each case gets its own platform and engine, so no case's changes reach the next. The flash rows
// fit on = first × second / 100 and off = first − on, kept in a byte. For example, 20/25 gives 5
// and 15, 40/0 gives 0 and 40, and 100/120 gives 120 and 100 − 120 = −20, stored as 236. The 0x80
// bits are masked off, so 0x8A/0xB2 acts as 10/50.
TEST_F(PacketsTest, EachCommandLogsItsStatusAndChangesItsParameters) {
  // clang-format off
  const CommandCase cases[] = {
      {"clear mode", {'$', 'A', 0x4C}, "Display Parameters - $A", [](auto& p) { p.Clear = 76; }},
      {"clear mode off", {'$', 'A', 0xC8}, "Display Parameters - $A", [](auto& p) { p.Clear = 200; }},
      {"brightness masks", {'$', 'B', 0xFF, 0xFF}, "Brightness Parameters - $B",
       [](auto& p) { p.JasStatus = 1; p.JasCount = 0x7F; }},
      {"flash 10/50", {'$', 'G', 0x0A, 0x32}, "Flashing Parameters - $G",
       [](auto& p) { p.FlashOn = 5; p.FlashOff = 5; }},
      {"flash 100/120 wraps", {'$', 'G', 100, 120}, "Flashing Parameters - $G",
       [](auto& p) { p.FlashOn = 120; p.FlashOff = 236; }},
      {"flash percentage 0", {'$', 'G', 40, 0}, "Flashing Parameters - $G",
       [](auto& p) { p.FlashOn = 0; p.FlashOff = 40; }},
      {"flash 20/25", {'$', 'G', 20, 25}, "Flashing Parameters - $G",
       [](auto& p) { p.FlashOn = 5; p.FlashOff = 15; }},
      {"flash masks to 7 bits", {'$', 'G', 0x80 | 10, 0x80 | 50}, "Flashing Parameters - $G",
       [](auto& p) { p.FlashOn = 5; p.FlashOff = 5; }},
      {"date and time", {'$', 'S', '1', '2'}, "Sets Date and Time - $S", [](auto&) {}},
      {"write variable", {'$', 'Z', '1', 'x'}, "Write Variable - $Z", [](auto&) {}},
      {"variable 10 to 15", {'$', 'Z', ':', 'x'}, "Write Variable - $Z", [](auto&) {}},
      {"display clear", {'$', '0'}, "Display Clear - $0", [](auto&) {}},
      {"lower-case letter is text", {'$', 'x'}, "Write Data", [](auto&) {}},
      {"unknown letter is text", {'$', 'Q'}, "Write Data", [](auto&) {}},
      {"markup code is text", {'$', 'C', '2', 'A'}, "Write Data", [](auto&) {}},
      {"plain text", {'A', 'B', 'C'}, "Write Data", [](auto&) {}},
      {"empty payload", {}, "Write Data", [](auto&) {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Names the case in any failure reported during this iteration.
    SCOPED_TRACE(c.name);
    TestPlatform fresh;
    auto e = std::make_shared<Tsiml>(fresh);
    fresh.mailbox.Publish(BuildPacket(c.payload));
    e->TakePacket();
    DeviceParameters expected;
    c.expect(expected);
    EXPECT_EQ(fresh.parameters, expected);
    // Text payloads, the empty one included, log "Write Data" and nothing else.
    EXPECT_EQ(fresh.Log(), std::vector<std::string>{c.status});
    EXPECT_EQ(e->StatusText, c.status);
  }
}

TEST_F(PacketsTest, ResetRestoresEveryDefault) {
  // Every field is set away from its default, so a reset that skipped one would show.
  platform.parameters = {5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  DeliverPayload("$R");
  EXPECT_EQ(platform.parameters, DeviceParameters{});
  // Checked on its own because comparing against DeviceParameters{} alone does not show the value
  // 127.
  EXPECT_EQ(platform.parameters.Adresa, 127);
  EXPECT_EQ(platform.Log().back(), "Reset Command - sets default value - $R");
}

TEST_F(PacketsTest, TextBecomesTheCurrentTextWithItsEndByte) {
  // Byte 0x02, address 0xFF, the text "ABC", then 0x03, which stays in the buffer.
  Deliver({0x02, 0xFF, 0x41, 0x42, 0x43, 0x03});
  EXPECT_EQ(Text(), "ABC\x03");
  EXPECT_EQ(platform.Log(), std::vector<std::string>{"Write Data"});
}

TEST_F(PacketsTest, AnyAddressIsTaken) {
  DeliverPayload("Hi", 0x05);
  EXPECT_EQ(Text(), "Hi\x03");
}

// Variables are first filled with 'v' so that their blanking to spaces is visible. Of 2048 bytes
// of 'x', index 1021 holds the last kept one, and bytes 1022 and 1023 stay zero.
TEST_F(PacketsTest, NewTextBlanksVariablesAndKeepsOnly1022Bytes) {
  std::memset(engine->Variables, 'v', sizeof engine->Variables);
  std::vector<uint8_t> packet(2048, 'x');
  Deliver(packet);
  for (auto& variable : engine->Variables)
    for (uint8_t b : variable) ASSERT_EQ(b, ' ');
  EXPECT_EQ(engine->TextBuffer[1021], 'x');
  EXPECT_EQ(engine->TextBuffer[1022], 0);
  EXPECT_EQ(engine->TextBuffer[1023], 0);
}

TEST_F(PacketsTest, WriteVariableStopsAtEndByteOrAfter15Bytes) {
  DeliverPayload("$Z3ABC");
  const uint8_t expected3[20] = {'A', 'B', 'C'};
  // All 20 bytes are compared, so everything after "ABC" must be zero.
  EXPECT_EQ(0, std::memcmp(engine->Variables[3], expected3, 20));

  // The payload has 22 bytes after the digit, yet only 15 are kept and bytes 15 to 19 stay zero.
  DeliverPayload("$Z70123456789abcdefghij");  // no end byte within 15
  const uint8_t expected7[20] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                 '8', '9', 'a', 'b', 'c', 'd', 'e'};
  EXPECT_EQ(0, std::memcmp(engine->Variables[7], expected7, 20));
}

TEST_F(PacketsTest, WriteVariableAbove9ChangesNothing) {
  std::memset(engine->Variables, ' ', sizeof engine->Variables);
  const std::vector<uint8_t> before(engine->FontImage, engine->FontImage + 64);
  // These are 0x3A to 0x3F; the first 64 bytes of FontImage are compared as well.
  for (uint8_t n : {':', ';', '<', '=', '>', '?'}) {  // low bits 10 to 15
    Deliver(BuildPacket(std::vector<uint8_t>{'$', 'Z', n, 'X', 'Y'}));
    for (auto& variable : engine->Variables)
      for (uint8_t b : variable) ASSERT_EQ(b, ' ');
  }
  EXPECT_EQ(std::vector<uint8_t>(engine->FontImage, engine->FontImage + 64), before);
  // Each ignored write still logs a status line, one per packet.
  EXPECT_EQ(platform.Log().size(), 6u);
}

TEST_F(PacketsTest, DisplayClearKeepsVariablesAndMovingText) {
  DeliverPayload("Hello");
  DeliverPayload("$Z0AB");
  // Zero before the clear, so the check after it shows that "$0" leaves the value alone.
  engine->MoveIdle = 0;  // a moving section runs
  DeliverPayload("$0");
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(engine->Variables[0][0], 'A');
  EXPECT_EQ(engine->MoveIdle.load(), 0);
  EXPECT_EQ(platform.Log(),
            (std::vector<std::string>{"Write Data", "Write Variable - $Z", "Display Clear - $0"}));
}

TEST_F(PacketsTest, NewTextStopsTheMovingText) {
  engine->MoveIdle = 0;
  DeliverPayload("New");
  // Starting from 0, new text must set it to 1.
  EXPECT_EQ(engine->MoveIdle.load(), 1);
}

TEST_F(PacketsTest, ClearMode76ClearsTheFrameAfterEveryPacket) {
  for (uint8_t mode : {uint8_t{76}, uint8_t{0}}) {
    SCOPED_TRACE(int{mode});
    engine->ClearMode = mode;
    // Bytes far apart in the two frames mark the clear; with mode 0 the marks survive.
    engine->FrameA[100] = 0x55;
    engine->FrameB[32766] = 0xAA;
    DeliverPayload("$S");  // a command clears too
    EXPECT_EQ(engine->FrameA[100], mode == 76 ? 0 : 0x55);
    EXPECT_EQ(engine->FrameB[32766], mode == 76 ? 0 : 0xAA);
  }
}

TEST_F(PacketsTest, NoPacketNoChange) {
  engine->TextBuffer[0] = 'q';
  // Nothing is published, so the take must leave text and log unchanged.
  engine->TakePacket();
  EXPECT_EQ(engine->TextBuffer[0], 'q');
  EXPECT_TRUE(platform.Log().empty());
}

TEST_F(PacketsTest, TwoPacketsBeforeATakeOnlyTheLastIsInterpreted) {
  platform.mailbox.Publish(BuildPacket(Bytes("first")));
  // If it were interpreted, this packet would log the flash status line.
  platform.mailbox.Publish(BuildPacket(Bytes("$G")));
  platform.mailbox.Publish(BuildPacket(Bytes("second")));
  engine->TakePacket();
  // The second take finds nothing, because the mailbox held only "second".
  engine->TakePacket();
  EXPECT_EQ(Text(), "second\x03");
  EXPECT_EQ(platform.Log(), std::vector<std::string>{"Write Data"});
}

TEST_F(PacketsTest, StartUpTextShowsTheAddress) {
  // The address is written in decimal after '#', unpadded and zero-terminated.
  for (auto [address, text] : {std::pair{127, "#127"}, {5, "#5"}, {0, "#0"}, {255, "#255"}}) {
    engine->Address = static_cast<uint8_t>(address);
    engine->ShowStartUpText();
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(engine->TextBuffer[std::strlen(text)], 0);
    EXPECT_EQ(engine->Variables[9][19], ' ');
  }
}

TEST_F(PacketsTest, ArbitraryMailboxContentsStayInsideTheBuffers) {
  // A fixed seed makes every run repeat the same 300 packets of 0 to 2048 bytes.
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(random() % 2049);
    for (auto& b : bytes) b = static_cast<uint8_t>(random());
    // On odd rounds, byte 2, where the payload of a hand-built packet starts, is set to '$' so
    // that command paths run too.
    if (bytes.size() > 3 && round % 2) bytes[2] = '$';
    platform.mailbox.Publish(bytes);
    engine->TakePacket();
  }
  SUCCEED() << "the sanitizer build checks every access";
  // Each take empties the mailbox, whatever the bytes were.
  EXPECT_FALSE(platform.mailbox.Ready());
}

}  // namespace
