// The sign on the virtual clock: its ticks are the ticks of an engine and a
// moving-text thread driven by hand in the documented order (the engine's
// tick before the moving step of the same instant), its clock codes follow
// the virtual time, and its cycle is the span after which the pictures
// come round again.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CivilTime.h"
#include "HandDrivenSign.h"
#include "Moving/TNasun.h"
#include "Packet.h"
#include "SignRun.h"
#include "TestPlatform.h"
#include "Tsiml.h"
#include "render/VirtualSign.h"

namespace {

const LocalDateTime kStart{2026, 3, 5, 7, 8, 57};

std::vector<uint8_t> TextPacket(const std::string& text) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

VirtualSignSetup SignSetup(DisplayChoices choices, DeviceParameters parameters = {}) {
  return {std::move(choices), parameters, kStart, {LUMIDOT_FONT_DIR}};
}

// The snapshots of the first `ticks` ticks of a sign on the virtual clock
// that takes packet at 0.
std::vector<EngineSnapshot> VirtualTicks(const VirtualSignSetup& setup, const std::string& text,
                                         int ticks) {
  std::vector<EngineSnapshot> shown;
  VirtualSign sign(setup, [&](int64_t at, const EngineSnapshot& s) {
    EXPECT_EQ(at, static_cast<int64_t>(shown.size()) * 100);
    shown.push_back(s);
  });
  sign.Deliver(0, TextPacket(text));
  sign.RunUntil(static_cast<int64_t>(ticks - 1) * 100 + 1);
  return shown;
}

// The LEDs a tick showed: phase A or phase B, as its flash phase says.
const std::vector<uint8_t>& Shown(const EngineSnapshot& s) {
  return s.flashPhase == 1 ? s.ledsA : s.ledsB;
}

void ExpectSameTicks(const std::vector<EngineSnapshot>& got,
                     const std::vector<EngineSnapshot>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].flashPhase, want[i].flashPhase) << "tick " << i;
    ASSERT_EQ(got[i].ledsA, want[i].ledsA) << "tick " << i;
    ASSERT_EQ(got[i].ledsB, want[i].ledsB) << "tick " << i;
  }
}

TEST(VirtualSign, TicksAreThoseOfTheEngineAndMovingTextDrivenStepByStep) {
  // The clock's seconds, a flashing word and a moving section on one line,
  // over more than one pass and across a minute.
  const std::string text = "$H0 $C3$F1on$F0 $C2$MLumidot moving text";
  const VirtualSignSetup setup = SignSetup({"120", "16", "2", true});
  const auto hand = HandDrivenTicks(setup, TextPacket(text), 90);
  ExpectSameTicks(VirtualTicks(setup, text, 90), hand);
  // The pictures did change: once it reaches the sign, the section moves
  // on at every tick.
  int changes = 0;
  for (std::size_t i = 1; i < hand.size(); ++i) changes += Shown(hand[i]) != Shown(hand[i - 1]);
  EXPECT_GT(changes, 40);
}

TEST(VirtualSign, TheSignsClockFollowsTheVirtualTime) {
  // 07:08:57 at 0: the tick at 3 s shows 07:09:00, the same as an engine
  // whose clock reads 07:09:00.
  const VirtualSignSetup setup = SignSetup({"96", "10", "1", false});
  const auto ticks = VirtualTicks(setup, "$H0", 31);
  TestPlatform p;
  p.choices = setup.choices;
  p.fontDirectories = setup.fontDirectories;
  p.clock = {2026, 3, 5, 7, 9, 0};
  auto e = std::make_shared<Tsiml>(p);
  ASSERT_TRUE(e->Begin());
  p.mailbox.Publish(TextPacket("$H0"));
  e->Tick();
  EXPECT_EQ(ticks[30].ledsA, e->Snapshot.ledsA);
  EXPECT_NE(ticks[29].ledsA, e->Snapshot.ledsA);  // 07:08:59
}

// The least p > 0 with the picture of tick i equal to that of tick i + p
// for every i that has one, among the first `span` ticks; 0 when none.
int SmallestPeriod(const std::vector<EngineSnapshot>& s, int span) {
  for (int p = 1; p < span; ++p) {
    bool repeats = true;
    for (int i = 0; i + p < span && repeats; ++i) repeats = Shown(s[i]) == Shown(s[i + p]);
    if (repeats) return p;
  }
  return 0;
}

TEST(VirtualSign, TheCycleIsTheSpanAfterWhichThePicturesComeRound) {
  DeviceParameters flash;
  flash.FlashOn = 3;
  flash.FlashOff = 2;
  struct Case {
    const char* text;
    DeviceParameters parameters;
  };
  // clang-format off
  const Case cases[] = {
      {"$C1still", {}},                               // nothing moves: 1
      {"$C3$F1flash$F0 steady", flash},               // 3 + 2 ticks
      {"$C2$MAbc", {}},                               // a pass of 100 ms + 25 ms a column
      {"$C2$MA moving text, with a comma", {}},
      {"$F1$C3$Mflashing and moving", flash},         // both whole
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const VirtualSignSetup setup = SignSetup({"96", "10", "1", true}, c.parameters);
    int64_t cycle = 0;
    {
      VirtualSign sign(setup, nullptr);
      sign.Deliver(0, TextPacket(c.text));
      sign.RunUntil(1);
      cycle = sign.CycleTicks();
    }
    ASSERT_GE(cycle, 1);
    ASSERT_LE(cycle, VirtualSign::kLongestCycle);
    const int span = static_cast<int>(3 * cycle + 1);
    const auto ticks = VirtualTicks(setup, c.text, span);
    // The pictures repeat after exactly one cycle, and not sooner.
    EXPECT_EQ(SmallestPeriod(ticks, span), cycle);
  }
  EXPECT_EQ(SmallestPeriod(VirtualTicks(SignSetup({"96", "10", "1", true}, flash), "$F1x", 16), 16),
            5);
}

TEST(VirtualSign, FlashLengthsOfZeroOrLessCountAsOneTick) {
  DeviceParameters p;
  p.FlashOn = 0;
  p.FlashOff = -4;
  VirtualSign sign(SignSetup({"96", "10", "1", false}, p), nullptr);
  sign.Deliver(0, TextPacket("$F1blink"));
  sign.RunUntil(1);
  EXPECT_EQ(sign.CycleTicks(), 2);
}

TEST(VirtualSign, ADisplayChoiceWithoutANumberGivesNoTickAndEnds) {
  int ticks = 0;
  VirtualSign sign(SignSetup({"", "10", "1", false}),
                   [&](int64_t, const EngineSnapshot&) { ++ticks; });
  sign.Deliver(0, TextPacket("x"));
  sign.RunUntil(1000);
  EXPECT_EQ(ticks, 0);
}

// A recording's times on the sign's clock: the recorded gaps, a clock that
// went back waiting no time, and a gap over an hour shown as an hour (and
// said), measured from the latest time recorded before.
TEST(RecordedTimes, KeepTheGapsAndShortenThoseOverAnHour) {
  const int64_t hour = kLongestGapMs;
  const struct {
    int64_t ms, at, said;
  } packets[] = {
      {5000, 0, 0},
      {5400, 400, 0},
      {5100, 400, 0},  // recorded before the one before: at the same time
      {5300, 400, 0},  // still before the latest
      {5900, 900, 0},
      {5900 + hour, 900 + hour, 0},                 // an hour exactly
      {5900 + 3 * hour, 900 + 2 * hour, 2 * hour},  // two hours: one
      {999999999999999999, 900 + 3 * hour, 999999999999999999 - 5900 - 3 * hour},
  };
  RecordedTimes times;
  for (const auto& p : packets) {
    int64_t said = -1;
    EXPECT_EQ(times.Next(p.ms, &said), p.at) << p.ms;
    EXPECT_EQ(said, p.said) << p.ms;
  }
}

}  // namespace
