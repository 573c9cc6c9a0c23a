// What the sign's log says after each packet the engine took, over real
// loopback TCP into a real runtime and engine: the lines the sign itself
// logs stay as they are, and the warning lines and the pieces follow them
// as the two switches say. Packets are sent while no engine runs and an
// engine is started after they are logged, so two packets are surely
// inside one tick.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ExplainFormat.h"
#include "ExplainPacket.h"
#include "FileSettingsSign.h"
#include "LoopbackClient.h"
#include "Packet.h"
#include "PacketHistory.h"
#include "SignRuntime.h"
#include "Tsiml.h"
#include "WaitUntil.h"

namespace {

std::vector<uint8_t> Frame(const std::string& payload) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
}

const std::string kStamp = "<time stamp>";
using Lines = std::vector<std::string>;

class PacketLogTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    sign = SignOnSettingsFile(dir.filePath("sign.INI").toStdString());
    ASSERT_EQ(sign->LoadSettings(), std::nullopt);
    ASSERT_EQ(sign->Listen(0), std::nullopt);
    QObject::connect(&sign->Log(), &LogSink::linesReady, [this](const QStringList& batch) {
      for (const QString& line : batch)
        lines.push_back(line.endsWith(" -> Read String [Hex]:") ? kStamp : line.toStdString());
    });
    QObject::connect(&sign->Log(), &LogSink::linesReady,
                     [this](const QStringList&, const QList<LogKind>& batch) {
                       kinds.insert(kinds.end(), batch.begin(), batch.end());
                     });
  }

  // Sends the packets, each on a connection of its own, waits until the
  // intake has logged them, then lets one engine take what waits in the
  // mailbox and lay it out, and stops that engine. Returns the log lines
  // this gave, time stamps as kStamp.
  Lines Run(const std::vector<std::vector<uint8_t>>& packets) {
    const std::size_t from = lines.size();
    for (const auto& packet : packets) EXPECT_TRUE(SendPacket(sign->Intake().Port(), packet));
    EXPECT_TRUE(WaitUntil([&] { return lines.size() >= from + 2 * packets.size(); }));
    EXPECT_TRUE(sign->StartEngine());
    const auto engine = sign->Engine();
    // The first tick takes the packet; its report comes before the tick ends.
    EXPECT_TRUE(WaitUntil([&] { return engine->TickCount.load() >= 1; }));
    sign->StopEngine();
    EXPECT_TRUE(WaitUntil([&] { return sign->Threads().Running() == 0; }));
    sign->Log().Flush();
    return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
  }

  // The number the intake gives the next packet.
  int Next() { return sign->Intake().NextConnectionNumber(); }

  QTemporaryDir dir;
  std::unique_ptr<SignRuntime> sign;
  Lines lines;
  std::vector<LogKind> kinds;  // of lines, one for one
};

Lines PieceLinesOf(const std::vector<uint8_t>& packet) {
  return explain::PieceLines(explain::ExplainPacket(packet, {}));
}

// text with "%1" and "%2" replaced by the numbers.
std::string Numbered(std::string text, int first, int second) {
  for (auto [mark, n] : {std::pair{"%1", first}, {"%2", second}})
    if (const auto at = text.find(mark); at != std::string::npos)
      text.replace(at, 2, std::to_string(n));
  return text;
}

struct Case {
  const char* name;
  std::vector<std::vector<uint8_t>> packets;  // sent in this order; the last is shown
  Lines partsLines;                           // the sign's own lines
  // The warning lines; "%1" and "%2" stand for the numbers of the packets.
  Lines warnings;
};

std::vector<Case> Cases() {
  const auto cut = Frame("Lumidot signs show this line, and this text runs past the last row");
  return {
      {"a clean text", {Frame("Hi")}, {kStamp, "02H,FFH,48H,69H,03H,", "Write Data"}, {}},
      {"a text cut at the last row",
       {cut},
       {kStamp, HexDump(cut), "Write Data"},
       {"  ! text-cut: \"ow this line, and this text runs past th…\" after row 1 did not fit on "
        "96 × 10 × 1"}},
      {"a command with a masked argument",
       {Frame("$Z<A")},
       {kStamp, "02H,FFH,24H,5AH,3CH,41H,03H,", "Write Variable - $Z"},
       {"  ! masked-argument: \"$Z<\" writes variable 12, which does not exist (only 0 to 9): "
        "the command changes nothing"}},
      {"two packets inside one tick",
       {Frame("one"), Frame("two")},
       {kStamp, "02H,FFH,6FH,6EH,65H,03H,", kStamp, "02H,FFH,74H,77H,6FH,03H,", "Write Data"},
       {"  ! replaced: packet %1 is never shown: packet %2 replaced it before the sign's next "
        "tick took it"}},
  };
}

TEST_F(PacketLogTest, WarningsFollowThePacketsOwnLinesAsTheSwitchesSay) {
  struct Switches {
    bool warnings, pieces;
  };
  for (const Switches sw : {Switches{true, false}, Switches{false, false}, Switches{false, true},
                            Switches{true, true}}) {
    sign->SetShowWarnings(sw.warnings);
    sign->SetExplainPackets(sw.pieces);
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + (sw.warnings ? ", warnings" : ", no warnings") +
                   (sw.pieces ? ", pieces" : ", no pieces"));
      const int first = Next();
      Lines expected = c.partsLines;
      if (sw.warnings)
        for (const std::string& w : c.warnings) expected.push_back(Numbered(w, first, first + 1));
      if (sw.pieces)
        for (const std::string& line : PieceLinesOf(c.packets.back())) expected.push_back(line);
      EXPECT_EQ(Run(c.packets), expected);
    }
  }
}

TEST_F(PacketLogTest, EveryPacketIsExplainedPieceByPiece) {
  sign->SetExplainPackets(true);
  EXPECT_EQ(
      Run({Frame("Hi")}),
      (Lines{kStamp, "02H,FFH,48H,69H,03H,", "Write Data", "    [0] 02: start byte",
             "    [1] FF: address 255 (the sign takes any address)",
             "    [2] \"Hi\": font 0, red on dark", "    [4] 03: end byte, drawn as a space"}));
}

TEST_F(PacketLogTest, EachLineCarriesTheKindItsWriterGaveIt) {
  sign->SetExplainPackets(true);
  const std::size_t from = kinds.size();
  const Lines log = Run({Frame("$Z<A")});
  // The intake's two lines, the engine's status, the explainer's warning
  // and pieces.
  ASSERT_GT(log.size(), 4u);
  std::vector<LogKind> expected{LogKind::kTimeStamp, LogKind::kDump, LogKind::kStatus,
                                LogKind::kWarning};
  expected.resize(log.size(), LogKind::kPiece);
  EXPECT_EQ(std::vector<LogKind>(kinds.begin() + static_cast<std::ptrdiff_t>(from), kinds.end()),
            expected);
}

TEST_F(PacketLogTest, PacketsReplacedInARowGetOneLine) {
  const int first = Next();
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < 5; ++i) packets.push_back(Frame("packet " + std::to_string(i)));
  const Lines log = Run(packets);
  ASSERT_EQ(log.size(), 12u);
  EXPECT_EQ(log[10], "Write Data");
  EXPECT_EQ(log[11], "  ! replaced: 4 packets, " + std::to_string(first) + " to " +
                         std::to_string(first + 3) +
                         ", are never shown: each was replaced by the next before the sign's "
                         "next tick took it, the last by packet " +
                         std::to_string(first + 4));
  // The next packet found the mailbox empty: it replaced nothing.
  EXPECT_EQ(Run({Frame("Hi")}).size(), 3u);
}

TEST_F(PacketLogTest, TheSwitchesComeFromTheSettingsAndGoBackToThem) {
  EXPECT_TRUE(sign->Settings().showWarnings);
  EXPECT_FALSE(sign->Settings().explainPackets);
  sign->SetShowWarnings(false);
  sign->SetExplainPackets(true);
  EXPECT_FALSE(sign->Settings().showWarnings);
  EXPECT_TRUE(sign->Settings().explainPackets);
  ASSERT_EQ(sign->SaveSettings(), std::nullopt);

  const auto again = SignOnSettingsFile(dir.filePath("sign.INI").toStdString());
  ASSERT_EQ(again->LoadSettings(), std::nullopt);
  EXPECT_FALSE(again->Settings().showWarnings);
  EXPECT_TRUE(again->Settings().explainPackets);
}

// The history of the intake's packets, driven through a real mailbox.
TEST(PacketHistoryTest, KeepsTheLastHundredAndFindsTheTakenPacketBeyondThem) {
  PacketMailbox mailbox;
  PacketHistory history;
  const auto publish = [&](uint64_t number) {
    HistoryPacket packet;
    packet.number = number;
    const auto bytes = Frame("packet " + std::to_string(number));
    packet.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    history.Add(std::move(packet), mailbox.Publish(bytes, number));
  };
  std::vector<uint8_t> slot(PacketMailbox::kSize);
  uint64_t taken = 0;

  publish(1);
  ASSERT_TRUE(mailbox.Take(slot, &taken));
  // 150 more before the sign's report on packet 1 (under a flood, say);
  // none of them is taken.
  for (uint64_t n = 2; n <= 151; ++n) publish(n);

  const auto one = history.Find(1);
  ASSERT_TRUE(one.has_value()) << "the packet the sign took is still known";
  EXPECT_EQ(one->replacedBy, 0u);
  EXPECT_FALSE(history.Find(2).has_value()) << "replaced and out of the last hundred";

  const std::vector<HistoryPacket> recent = history.Recent();
  ASSERT_EQ(recent.size(), PacketHistory::kCapacity);
  EXPECT_EQ(recent.front().number, 52u);
  EXPECT_EQ(recent.back().number, 151u);
  EXPECT_EQ(recent[10].replacedBy, 63u);
  EXPECT_EQ(recent.back().replacedBy, 0u) << "it waits in the mailbox";
  // The run of replaced packets is counted whole, beyond the last hundred.
  EXPECT_EQ(recent.back().replacedCount, 149u);
  EXPECT_EQ(recent.back().firstReplaced, 2u);
  EXPECT_EQ(recent.back().lastReplaced, 150u);

  ASSERT_TRUE(mailbox.Take(slot, &taken));
  EXPECT_EQ(taken, 151u);
  publish(152);
  EXPECT_EQ(history.Find(152)->replacedCount, 0u) << "the mailbox was empty";
  EXPECT_TRUE(history.Find(151).has_value());
}

}  // namespace
