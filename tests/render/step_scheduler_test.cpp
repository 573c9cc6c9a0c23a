// The one clock of many signs: steps in the order of due time, rank and
// queuing; several real signs sharing it each show what they show alone;
// a failing body is named and dropped; shutting down ends every body and
// refuses new ones. All on the calling thread.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "CivilTime.h"
#include "HandDrivenSign.h"
#include "Packet.h"
#include "VirtualPlatform.h"
#include "engine/StepScheduler.h"
#include "engine/Thread.h"
#include "engine/Tsiml.h"

namespace {

// A body that notes "name@time" at every step and pauses as told: pauses
// run out after the last one (the body then ends), and a started body
// queued at its first step, as an engine's tick starts its moving text.
struct Body : Thread {
  Body(StepScheduler& s, std::vector<std::string>& j, std::string n, std::vector<int> p, int r)
      : scheduler(s), journal(j), name(std::move(n)), pauses(std::move(p)), rank(r) {}
  StepScheduler& scheduler;
  std::vector<std::string>& journal;
  std::string name;
  std::vector<int> pauses;
  int rank;
  std::shared_ptr<Thread> starts;
  std::size_t steps = 0;
  bool throws = false;
  bool waits = false;  // WaitsForTick

  void Execute() override {}
  int StepRank() const override { return rank; }
  bool WaitsForTick() const override { return waits; }
  int Step() override {
    journal.push_back(name + "@" + std::to_string(scheduler.Now()));
    if (throws && steps == 1) throw std::runtime_error("broken glass");
    if (Terminated()) return kStepEnded;
    if (steps == 0 && starts) scheduler.Add(starts);
    return steps < pauses.size() ? pauses[steps++] : kStepEnded;
  }
};

TEST(StepScheduler, StepsRunByDueTimeThenRankThenOrderOfQueuing) {
  std::vector<std::string> journal;  // outlives the scheduler's last steps
  StepScheduler s;
  // Two signs: each a tick every 100 ms (rank 0) whose first tick starts a
  // moving text (rank 1) pausing 100 ms and then 25 ms a step; the second
  // sign's moving text pauses 50 ms, so it meets the ticks at 200.
  auto tickA = std::make_shared<Body>(s, journal, "tickA", std::vector{100, 100, 100}, 0);
  auto moveA = std::make_shared<Body>(s, journal, "moveA", std::vector{100, 25, 25, 25, 25, 25}, 1);
  auto tickB = std::make_shared<Body>(s, journal, "tickB", std::vector{100, 100, 100}, 0);
  auto moveB = std::make_shared<Body>(s, journal, "moveB", std::vector{100, 50, 50}, 1);
  tickA->starts = moveA;
  tickB->starts = moveB;
  // The moving texts are queued before the second sign's tick, at the
  // same time 0: rank still puts that tick first. At 200 moveB, queued at
  // 150, goes before moveA, queued at 175.
  s.Add(tickA);
  s.Add(tickB);
  s.AdvanceTo(201);
  const std::vector<std::string> want = {
      "tickA@0",   "tickB@0",   "moveA@0",   "moveB@0",                              //
      "tickA@100", "tickB@100", "moveA@100", "moveB@100", "moveA@125", "moveB@150",  //
      "moveA@150", "moveA@175", "tickA@200", "tickB@200", "moveB@200", "moveA@200"};
  EXPECT_EQ(journal, want);
  EXPECT_EQ(s.Now(), 201);
  ASSERT_TRUE(s.NextDue().has_value());
  EXPECT_EQ(*s.NextDue(), 225);  // moveA's next column step
  // Time never goes back, and nothing due runs twice.
  s.AdvanceTo(150);
  EXPECT_EQ(s.Now(), 201);
  EXPECT_EQ(journal.size(), want.size());
}

// On real time a late step runs at the time it is run, and a step due
// within the gather window runs with it: both then pause from that time,
// so bodies that started apart come to share their wake-ups.
TEST(StepScheduler, RealTimeRunsLateAndSoonDueStepsTogetherFromNow) {
  std::vector<std::string> journal;
  StepScheduler s;
  auto early = std::make_shared<Body>(s, journal, "early", std::vector<int>(10, 100), 0);
  auto late = std::make_shared<Body>(s, journal, "late", std::vector<int>(10, 100), 0);
  s.Add(early);
  s.RunDue(0);
  s.RunDue(2);  // the second body comes 2 ms later
  s.Add(late);
  s.RunDue(2);
  EXPECT_EQ(s.NextDue(), std::optional<int64_t>(100));
  s.RunDue(97, 2);  // due up to 99: nothing
  EXPECT_EQ(journal.size(), 2u);
  s.RunDue(98, 5);  // due up to 103: both, early
  EXPECT_EQ(journal, (std::vector<std::string>{"early@0", "late@2", "early@98", "late@98"}));
  EXPECT_EQ(s.NextDue(), std::optional<int64_t>(198));
  s.RunDue(250);  // both late: the next pause counts from now
  EXPECT_EQ(journal.back(), "late@250");
  EXPECT_EQ(s.NextDue(), std::optional<int64_t>(350));
}

// A body that waits for a tick (a moving text) wakes no real clock: its
// steps run when the clock wakes for a tick, each at its own pace and in
// the order of virtual time, so the tick still follows every step due
// before it and precedes the one at its instant. One that lags beyond the
// bound goes on from now; one asked to stop wakes the clock for its end.
TEST(StepScheduler, StepsThatWaitForATickRunAtTheNextWakeUpAtTheirOwnPace) {
  std::vector<std::string> journal;
  StepScheduler s;
  auto tick = std::make_shared<Body>(s, journal, "tick", std::vector<int>(10, 100), 0);
  auto move = std::make_shared<Body>(s, journal, "move",
                                     std::vector<int>{100, 25, 25, 25, 25, 25, 25, 25, 25, 25}, 1);
  move->waits = true;
  tick->starts = move;
  s.Add(tick);
  s.RunDue(0);
  s.RunDue(100);
  EXPECT_EQ(s.NextDue(), std::optional<int64_t>(125));
  EXPECT_EQ(s.NextWake(), std::optional<int64_t>(200));  // the tick's, not the step's
  journal.clear();
  s.RunDue(203, 5);  // woken 3 ms late for the tick: due up to 208
  EXPECT_EQ(journal,
            (std::vector<std::string>{"move@203", "move@203", "move@203", "tick@203", "move@203"}));
  EXPECT_EQ(s.NextDue(), std::optional<int64_t>(225));   // the steps keep their pace
  EXPECT_EQ(s.NextWake(), std::optional<int64_t>(303));  // the late tick pauses from now
  journal.clear();
  s.RunDue(5000);  // held up for seconds: one step, then on from now
  EXPECT_EQ(journal, (std::vector<std::string>{"move@5000", "tick@5000"}));
  EXPECT_EQ(s.NextDue(), std::optional<int64_t>(5025));
  // Asked to stop, the waiting body is woken for at once.
  move->Terminate();
  EXPECT_EQ(s.NextWake(), std::optional<int64_t>(5025));
  tick->Terminate();
  s.Shutdown();
}

TEST(StepScheduler, BodiesEndWhenTheirStepsSayAndAFailingOneIsNamedAndDropped) {
  std::vector<std::string> journal, reports;
  StepScheduler s;
  s.SetFailureReport([&](const std::string& line) { reports.push_back(line); });
  auto shortOne = std::make_shared<Body>(s, journal, "short", std::vector{10}, 0);
  auto broken = std::make_shared<Body>(s, journal, "broken", std::vector{10, 10, 10}, 0);
  auto steady = std::make_shared<Body>(s, journal, "steady", std::vector<int>(100, 10), 0);
  broken->throws = true;
  s.Add(shortOne);
  s.Add(broken);
  s.Add(steady);
  s.AdvanceTo(51);
  EXPECT_TRUE(shortOne->Finished());
  EXPECT_TRUE(broken->Finished());
  EXPECT_FALSE(steady->Finished());
  EXPECT_EQ(s.Running(), 1u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "A thread stopped on an error: broken glass");
  // The others went on: steady stepped at 0, 10, …, 50.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "steady@50"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "broken@10"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "broken@20"), 0);
}

TEST(StepScheduler, ShutdownEndsEveryBodyAndRefusesNewOnes) {
  std::vector<std::string> journal;  // outlives the scheduler's last steps
  StepScheduler s;
  auto a = std::make_shared<Body>(s, journal, "a", std::vector<int>(1000, 100), 0);
  s.Add(a);
  s.AdvanceTo(1);
  s.Shutdown();
  EXPECT_TRUE(a->Terminated());
  EXPECT_TRUE(a->Finished());
  EXPECT_EQ(s.Running(), 0u);
  EXPECT_FALSE(s.NextDue().has_value());
  auto late = std::make_shared<Body>(s, journal, "late", std::vector{100}, 0);
  EXPECT_FALSE(s.Add(late));
  EXPECT_TRUE(late->Terminated());
  EXPECT_TRUE(late->Finished());
  s.AdvanceTo(1000);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "late@0"), 0);
}

std::vector<uint8_t> TextPacket(const std::string& text) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// Signs of different sizes, texts and flashing, each with a moving section
// of its own, on one scheduler: every sign shows, tick by tick, what the
// same sign driven by hand alone shows.
TEST(StepScheduler, SignsSharingOneClockEachShowWhatTheyShowAlone) {
  const LocalDateTime start{2026, 3, 5, 7, 8, 57};
  DeviceParameters flash;
  flash.FlashOn = 2;
  flash.FlashOff = 1;
  struct SignCase {
    DisplayChoices choices;
    DeviceParameters parameters;
    std::string text;
  };
  const SignCase cases[] = {
      {{"120", "16", "2", true}, {}, "$H0 $C3$F1on$F0 $C2$MLumidot moving text"},
      {{"96", "10", "1", false}, flash, "$F1$Mflashing and moving"},
      {{"240", "20", "4", true}, {}, "$C1still $C2$Mshort"},
  };
  constexpr int kTicks = 60;
  StepScheduler scheduler;
  struct Running {
    std::unique_ptr<VirtualPlatform> platform;
    std::shared_ptr<Tsiml> engine;
    std::vector<EngineSnapshot> shown;
  };
  std::vector<Running> signs(std::size(cases));
  for (std::size_t i = 0; i < signs.size(); ++i) {
    Running& r = signs[i];
    r.platform = std::make_unique<VirtualPlatform>(scheduler, start);
    r.platform->choices = cases[i].choices;
    r.platform->parameters = cases[i].parameters;
    r.platform->fontDirectories = {LUMIDOT_FONT_DIR};
    r.platform->onTick = [&r](int64_t at, const EngineSnapshot& s) {
      EXPECT_EQ(at, static_cast<int64_t>(r.shown.size()) * kTickMs);
      r.shown.push_back(s);
    };
    r.platform->mailbox.Publish(TextPacket(cases[i].text));
    r.engine = std::make_shared<Tsiml>(*r.platform);
    scheduler.Add(r.engine);
  }
  scheduler.AdvanceTo(static_cast<int64_t>(kTicks - 1) * kTickMs + 1);
  scheduler.Shutdown();
  for (std::size_t i = 0; i < signs.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    EXPECT_TRUE(signs[i].engine->Finished());
    const VirtualSignSetup alone{cases[i].choices, cases[i].parameters, start, {LUMIDOT_FONT_DIR}};
    const auto want = HandDrivenTicks(alone, TextPacket(cases[i].text), kTicks);
    const auto& got = signs[i].shown;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t t = 0; t < got.size(); ++t) {
      ASSERT_EQ(got[t].flashPhase, want[t].flashPhase) << "tick " << t;
      ASSERT_EQ(got[t].ledsA, want[t].ledsA) << "tick " << t;
      ASSERT_EQ(got[t].ledsB, want[t].ledsB) << "tick " << t;
    }
    // The moving section did move on this sign.
    EXPECT_NE(got.front().ledsA, got.back().ledsA);
  }
}

}  // namespace
