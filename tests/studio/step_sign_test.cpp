// The thread-free sign of the studio against the sign on --render's
// virtual clock: for a table of texts and display types, every tick shows
// the same LEDs in both phases and the same flash phase, whether the owner
// runs it a tick at a time or in one stretch, and a new packet given
// between ticks is taken as the virtual clock's sign takes it.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "OfflineSign.h"
#include "Packet.h"
#include "StepSign.h"

namespace {

const LocalDateTime kStart{2026, 3, 5, 7, 8, 57};

std::vector<uint8_t> TextPacket(const std::string& text) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

struct Case {
  const char* name;
  DisplayChoices choices;
  std::string text;
  int flashOn = 10, flashOff = 5;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"plain", {"96", "10", "1", false}, "Hello"},
    {"colours_flash", {"120", "16", "2", true}, "$C2Lumidot $C3$F1LED$F0 $C1signs$CR$C3second"},
    {"moving", {"192", "16", "2", true}, "$C2Top$CR$C3$MThe moving text: forty columns a second"},
    {"moving_flashing", {"128", "10", "1", true}, "$F1$MFlashing and moving", 3, 2},
    {"moving_upper_line", {"240", "20", "4", true}, "$MLeft$CRStill$CR$C2$U1Bold$CR$U3half"},
    {"clock_and_date", {"144", "16", "1", true}, "$H0 $N0"},
    {"bars_and_paper", {"96", "20", "3", true}, "$J010$P1$C0ink$CR$J004x$CRthird"},
    {"empty_moving", {"96", "10", "2", false}, "$M"},
    {"short_flash", {"120", "10", "1", true}, "$F1on$F0 off", 1, 1},
};

class StepSignTest : public testing::TestWithParam<Case> {};

OfflineSignSetup RenderSetup(const Case& c) {
  DeviceParameters parameters;
  parameters.FlashOn = c.flashOn;
  parameters.FlashOff = c.flashOff;
  return {c.choices, parameters, kStart, {LUMIDOT_FONT_DIR}};
}

StepSignSetup StudioSetup(const Case& c) { return RenderSetup(c); }

constexpr int kTicks = 80;

std::vector<EngineSnapshot> RenderTicks(const Case& c, const std::vector<uint8_t>& second = {},
                                        int64_t secondAt = 0) {
  std::vector<EngineSnapshot> shown;
  OfflineSign sign(RenderSetup(c), [&](int64_t, const EngineSnapshot& s) { shown.push_back(s); });
  sign.Deliver(0, TextPacket(c.text));
  if (!second.empty()) sign.Deliver(secondAt, second);
  sign.RunUntil(static_cast<int64_t>(kTicks - 1) * 100 + 1);
  return shown;
}

void ExpectSame(const EngineSnapshot& got, const EngineSnapshot& want, int tick) {
  ASSERT_GT(got.columns, 0) << "tick " << tick;
  ASSERT_EQ(got.tick, want.tick) << "tick " << tick;
  ASSERT_EQ(got.flashPhase, want.flashPhase) << "tick " << tick;
  ASSERT_EQ(got.moving, want.moving) << "tick " << tick;
  ASSERT_EQ(got.ledsA, want.ledsA) << "tick " << tick;
  ASSERT_EQ(got.ledsB, want.ledsB) << "tick " << tick;
}

TEST_P(StepSignTest, EveryTickEqualsTheVirtualClocksSign) {
  const Case& c = GetParam();
  const std::vector<EngineSnapshot> want = RenderTicks(c);
  ASSERT_EQ(want.size(), static_cast<std::size_t>(kTicks));
  StepSign sign(StudioSetup(c));
  sign.Deliver(TextPacket(c.text));
  for (int i = 0; i < kTicks; ++i) {
    // Any time after the tick and before the next one shows that tick.
    sign.RunUntil(i * 100 + 1 + (i * 37) % 99);
    ExpectSame(sign.Last(), want[static_cast<std::size_t>(i)], i);
  }
  EXPECT_TRUE(sign.FontRead());
}

TEST_P(StepSignTest, OneStretchEndsWhereTickByTickDoes) {
  const Case& c = GetParam();
  const std::vector<EngineSnapshot> want = RenderTicks(c);
  StepSign sign(StudioSetup(c));
  sign.Deliver(TextPacket(c.text));
  sign.RunUntil(kTicks * 100);
  ExpectSame(sign.Last(), want.back(), kTicks - 1);
}

TEST_P(StepSignTest, APacketBetweenTicksIsTakenByTheNextTick) {
  const Case& c = GetParam();
  // A moving text that replaces the first text mid-pass (and stops its
  // moving section, when it had one), taken by the tick at 2600.
  const std::vector<uint8_t> second = TextPacket("$C1$MSecond packet");
  const std::vector<EngineSnapshot> want = RenderTicks(c, second, 2550);
  StepSign sign(StudioSetup(c));
  sign.Deliver(TextPacket(c.text));
  sign.RunUntil(2550);
  sign.Deliver(second);
  for (int i = 25; i < kTicks; ++i) {
    sign.RunUntil(i * 100 + 1);
    ExpectSame(sign.Last(), want[static_cast<std::size_t>(i)], i);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, StepSignTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepSign, NoTickBeforeItsTime) {
  StepSign sign({{"96", "10", "1", false}, {}, kStart, {LUMIDOT_FONT_DIR}});
  EXPECT_EQ(sign.Last().columns, 0);
  sign.RunUntil(1);
  EXPECT_EQ(sign.Last().tick, 1u);
  sign.RunUntil(100);  // the tick at 100 is not before 100
  EXPECT_EQ(sign.Last().tick, 1u);
  sign.RunUntil(50);  // time never goes back
  EXPECT_EQ(sign.Now(), 100);
}

TEST(StepSign, AChoiceWithoutANumberShowsNothing) {
  StepSign sign({{"96", "", "1", false}, {}, kStart, {LUMIDOT_FONT_DIR}});
  sign.RunUntil(1000);
  EXPECT_EQ(sign.Last().columns, 0);
}

TEST(StepSign, NoFontFileIsSaid) {
  StepSign sign({{"96", "10", "1", false}, {}, kStart, {"/nonexistent-font-folder"}});
  sign.RunUntil(1);
  EXPECT_FALSE(sign.FontRead());
}

}  // namespace
