// The report of a taken packet: made once per packet, after the first
// layout pass that followed it, from that very pass, with the shipped fonts;
// never on a tick without a packet; and recording a pass changes no pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Packet.h"
#include "TestPlatform.h"
#include "Tsiml.h"

namespace {

// Keeps a copy of every report the engine hands over.
class ReportingPlatform : public TestPlatform {
public:
  ReportingPlatform() { fontDirectories = {LUMIDOT_FONT_DIR}; }
  std::vector<LayoutReport> reports;
  void PacketLaidOut(const LayoutReport& report) override { reports.push_back(report); }
};

std::vector<uint8_t> TextPacket(const std::string& payload) {
  return BuildPacket({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
}

class LayoutReportTest : public ::testing::Test {
protected:
  ReportingPlatform platform;
  std::shared_ptr<Tsiml> e;

  ~LayoutReportTest() override { platform.startedThreads.clear(); }

  void Start(const char* columns = "96", const char* lines = "10", const char* rows = "1") {
    platform.choices = {columns, lines, rows, false};
    e = std::make_shared<Tsiml>(platform);
    ASSERT_TRUE(e->Begin());
    ASSERT_FALSE(e->LoadedFontPath.empty());
  }
  // Publishes payload with tag and runs one tick; returns the report.
  const LayoutReport& Send(const std::string& payload, uint64_t tag = 7) {
    platform.mailbox.Publish(TextPacket(payload), tag);
    const std::size_t before = platform.reports.size();
    e->Tick();
    EXPECT_EQ(platform.reports.size(), before + 1);
    return platform.reports.back();
  }
};

TEST_F(LayoutReportTest, OneReportPerTakenPacketAndNoneWithoutOne) {
  Start();
  e->Tick();
  e->Tick();
  EXPECT_TRUE(platform.reports.empty());

  const LayoutReport& text = Send("Hello", 41);
  EXPECT_EQ(text.packetTag, 41u);
  EXPECT_TRUE(text.text);
  EXPECT_EQ(text.columns, 96);
  EXPECT_EQ(text.lines, 10);
  EXPECT_EQ(text.shownRows, 1);
  EXPECT_TRUE(text.fontLoaded);
  e->Tick();
  EXPECT_EQ(platform.reports.size(), 1u);

  // A command is reported too, with nothing about the layout.
  const LayoutReport& command = Send(std::string("$G\x0A\x32", 4), 42);
  EXPECT_EQ(command.packetTag, 42u);
  EXPECT_FALSE(command.text);
  EXPECT_TRUE(command.emptyGlyphs.empty());
  EXPECT_EQ(command.stoppedAt, 0u);

  // Two packets before one tick: only the last one is taken and reported.
  platform.mailbox.Publish(TextPacket("first"), 50);
  Send("second", 51);
  EXPECT_EQ(platform.reports.size(), 3u);
  EXPECT_EQ(platform.reports.back().packetTag, 51u);
}

TEST_F(LayoutReportTest, WhereThePassStoppedWhenTheRowsWereFull) {
  // 96 columns of 6-column glyphs: 16 characters on the one tall line.
  Start();
  const LayoutReport& cut = Send("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_TRUE(cut.rowsFull);
  EXPECT_EQ(cut.stoppedAt, 16u);  // 'Q' would have been next

  // On two rows the whole text fits; the pass fills the rest with spaces.
  Start("96", "10", "2");
  const LayoutReport& fits = Send("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_TRUE(fits.rowsFull);
  EXPECT_GE(fits.stoppedAt, 27u);  // past the text and its end byte
}

TEST_F(LayoutReportTest, VariablesThatTheNewTextBlankedAreListedOnce) {
  Start();
  const LayoutReport& r = Send("$I0$I0x$I3$I:");
  ASSERT_EQ(r.blankVariables.size(), 2u);
  EXPECT_EQ(r.blankVariables[0].number, 0);
  EXPECT_EQ(r.blankVariables[0].at, 0u);
  EXPECT_EQ(r.blankVariables[1].number, 3);
  EXPECT_EQ(r.blankVariables[1].at, 7u);

  // After the text, $Z fills variable 0: the text's report stays as it was,
  // and the command's report says nothing of the layout.
  const LayoutReport& z = Send("$Z0ab");
  EXPECT_TRUE(z.blankVariables.empty());
  EXPECT_EQ(e->Variables[0][0], 'a');
}

TEST_F(LayoutReportTest, ClockCharactersDroppedAtTheEndOfALine) {
  Start();  // the clock stands at 09:05:07
  // 14 characters, then the time: "09" fits, ":05:07" does not.
  const LayoutReport& r = Send("ABCDEFGHIJKLMN$H0");
  ASSERT_EQ(r.droppedClock.size(), 1u);
  EXPECT_EQ(r.droppedClock[0].at, 14u);
  EXPECT_EQ(r.droppedClock[0].line, 1);
  EXPECT_EQ(r.droppedClock[0].characters, ":05:07");
}

TEST_F(LayoutReportTest, CharactersWhoseGlyphIsEmptyInTheirFont) {
  Start();
  // Font 3 of the 10-line file is 5 lines high and has no euro sign; font 0
  // has one. 0x01 is blank in every font; spaces are blank by design.
  const LayoutReport& r = Send("\x80 A\x01\x01$U3\x80\xA0$M\x80\x01$CR");
  ASSERT_EQ(r.emptyGlyphs.size(), 3u);
  EXPECT_EQ(r.emptyGlyphs[0].code, 0x01);
  EXPECT_EQ(r.emptyGlyphs[0].font, 0);
  EXPECT_EQ(r.emptyGlyphs[0].at, 3u);
  EXPECT_EQ(r.emptyGlyphs[1].code, 0x80);
  EXPECT_EQ(r.emptyGlyphs[1].font, 3);
  EXPECT_EQ(r.emptyGlyphs[1].at, 8u);
  // Inside the moving section, at its "$M".
  EXPECT_EQ(r.emptyGlyphs[2].code, 0x01);
  EXPECT_EQ(r.emptyGlyphs[2].font, 3);
  EXPECT_EQ(r.emptyGlyphs[2].at, 10u);
}

TEST_F(LayoutReportTest, WithoutAFontFileEveryCharacterIsEmpty) {
  platform.fontDirectories = {};
  platform.choices = {"96", "10", "1", false};
  e = std::make_shared<Tsiml>(platform);
  ASSERT_TRUE(e->Begin());
  const LayoutReport& r = Send("AB");
  EXPECT_FALSE(r.fontLoaded);
  EXPECT_EQ(r.emptyGlyphs.size(), 2u);
  EXPECT_FALSE(r.rowsFull);  // spaces without width: the pass gave up, nothing lost
}

// Recording the first pass must not change what the sign shows: the same
// text laid out with and without the recorder gives the same frames.
TEST_F(LayoutReportTest, RecordingAPassChangesNoPixel) {
  std::mt19937 random(99);
  const std::string pieces[] = {"$C2", "$CR", "$F1", "$P3", "$U3",  "$U0", "$J012",
                                "$H0", "$N3", "$I0", "$I1", "$M",   "Ab",  "\x80",
                                "kůň", "$x",  "W",   " ",   "\x03", "$U1"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(text);
    ReportingPlatform plain, recorded;
    for (auto* p : {&plain, &recorded}) p->choices = {"120", "16", "2", true};
    auto a = std::make_shared<Tsiml>(plain);
    auto b = std::make_shared<Tsiml>(recorded);
    ASSERT_TRUE(a->Begin());
    ASSERT_TRUE(b->Begin());
    for (Tsiml* engine : {a.get(), b.get()}) {
      std::memset(engine->TextBuffer, 0, kTextSize);
      std::memcpy(engine->TextBuffer, text.data(), text.size());
      std::memset(engine->Variables, ' ', sizeof engine->Variables);
      std::memcpy(engine->Variables[1], "xy", 2);
    }
    a->LayoutText();
    b->ReportText = true;
    b->BeginLayoutReport();
    b->LayoutText();
    b->EndLayoutReport();
    ASSERT_EQ(std::memcmp(a->FrameA, b->FrameA, kFrameSize), 0);
    ASSERT_EQ(std::memcmp(a->FrameB, b->FrameB, kFrameSize), 0);
    EXPECT_EQ(a->TextIndex, b->LastReport().stoppedAt);
    plain.startedThreads.clear();
    recorded.startedThreads.clear();
  }
}

}  // namespace
