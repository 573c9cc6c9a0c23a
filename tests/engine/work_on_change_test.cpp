// A tick does only the work whose result is not there yet: a sign whose
// text, variables and clock stay the same lays out, unpacks and paints
// nothing, and presents nothing. Held against a reference engine that does
// every step on every tick: both must show the same LEDs and pictures on
// every tick, whatever the packets, the clock and the flashing do.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "CivilTime.h"
#include "Moving/TNasun.h"
#include "Packet.h"
#include "TestPlatform.h"
#include "Tsiml.h"
#include "VirtualPlatform.h"
#include "engine/StepScheduler.h"

namespace {

std::vector<uint8_t> Payload(const std::string& text) {
  const std::vector<uint8_t> bytes(text.begin(), text.end());
  return BuildPacket(bytes);
}

// An engine on the shipped fonts, on a platform of its own.
struct Sign {
  TestPlatform platform;
  std::shared_ptr<Tsiml> e;

  explicit Sign(DisplayChoices choices) {
    platform.choices = choices;
    platform.fontDirectories = {LUMIDOT_FONT_DIR};
    e = std::make_shared<Tsiml>(platform);
  }
  bool Begin() { return e->Begin(); }

  // The main loop's tick with every step done, as before work was left
  // out: packet step, layout, unpacking, flash phase, painting, snapshot.
  void FullTick() {
    e->TakePacket();
    e->ReportPending = false;
    e->LayoutText();
    e->UnpackPlanes();
    e->StepFlashPhase();
    e->PaintRows();
    e->TickCount.fetch_add(1);
    e->TakeSnapshot();
    e->PhaseTicks = e->PhaseTicks + 1;
  }
};

struct Step {
  int tick;             // before this tick
  std::string payload;  // a packet for both signs, when not empty
  int clockSeconds;     // the clock moved on by this many seconds
};

struct Case {
  const char* name;
  DisplayChoices choices;
  std::vector<Step> steps;
  int ticks;
};

// clang-format off
const Case kCases[] = {
    {"a still colour text", {"240", "20", "4", true},
     {{0, "$C1Red $C2green$CR$C3yellow", 0}}, 40},
    {"a flashing text", {"96", "16", "2", true},
     {{0, "$F1$C2Flash$F0 $C1steady", 0}}, 40},
    {"the clock, one second every ten ticks", {"120", "16", "1", false},
     {{0, "Time $H0 $N0", 0}, {10, "", 1}, {20, "", 1}, {21, "", 1}, {30, "", 59}}, 40},
    {"variables written while shown", {"128", "10", "2", true},
     {{0, "V $I0$I0$I0 $I1", 0}, {5, "$Z0AB", 0}, {15, "$Z1xyz", 0}, {25, "$Z0AB", 0}}, 35},
    {"packets that change nothing shown", {"96", "10", "1", false},
     {{0, "Same", 0}, {8, "$G11", 0}, {12, "Same", 0}, {20, "$B00", 0}}, 30},
    {"a new text, then the screen cleared", {"192", "16", "3", true},
     {{0, "First", 0}, {10, "$C3Second", 0}, {20, "$0", 0}}, 30},
};
// clang-format on

TEST(WorkOnChange, EveryTickShowsWhatAFullTickShows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sign lean(c.choices), full(c.choices);
    ASSERT_TRUE(lean.Begin());
    ASSERT_TRUE(full.Begin());
    std::size_t next = 0;
    for (int tick = 0; tick < c.ticks; ++tick) {
      for (; next < c.steps.size() && c.steps[next].tick == tick; ++next) {
        const Step& s = c.steps[next];
        for (Sign* sign : {&lean, &full}) {
          if (!s.payload.empty()) sign->platform.mailbox.Publish(Payload(s.payload));
          sign->platform.AdvanceSeconds(s.clockSeconds);
        }
      }
      lean.e->Tick();
      full.FullTick();
      const EngineSnapshot& a = lean.e->Snapshot;
      const EngineSnapshot& b = full.e->Snapshot;
      ASSERT_EQ(a.tick, b.tick);
      ASSERT_EQ(a.flashPhase, b.flashPhase) << "tick " << tick;
      ASSERT_EQ(a.ledsA, b.ledsA) << "tick " << tick;
      ASSERT_EQ(a.ledsB, b.ledsB) << "tick " << tick;
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(a.text)),
                std::string(reinterpret_cast<const char*>(b.text)));
      ASSERT_EQ(lean.platform.lastPicture.pixels, full.platform.lastPicture.pixels)
          << "tick " << tick;
      ASSERT_EQ(lean.e->PhaseTicks, full.e->PhaseTicks);
    }
    EXPECT_EQ(lean.platform.Log(), full.platform.Log());
    // The lean engine painted only the ticks whose picture changed.
    EXPECT_LT(lean.platform.presented, full.platform.presented);
  }
}

// A still text is painted once; the ticks after it count, step the flash
// phase and hand their snapshot on, and present nothing.
TEST(WorkOnChange, AStillTextIsPaintedOnce) {
  Sign sign({"240", "20", "4", true});
  ASSERT_TRUE(sign.Begin());
  sign.platform.mailbox.Publish(Payload("$C2Still"));
  sign.e->Tick();
  EXPECT_EQ(sign.platform.presented, 1);
  EXPECT_TRUE(sign.e->Snapshot.shownChanged);
  std::map<uint8_t, int> phases;
  for (int i = 0; i < 30; ++i) {
    sign.e->Tick();
    EXPECT_FALSE(sign.e->Snapshot.shownChanged) << "tick " << i;
    EXPECT_FALSE(sign.e->Snapshot.ledsChanged) << "tick " << i;
    ++phases[sign.e->FlashPhase];
  }
  EXPECT_EQ(sign.platform.presented, 1);
  EXPECT_EQ(sign.e->TickCount.load(), 31u);
  EXPECT_EQ(phases.size(), 2u) << "the flash phase steps on while nothing is painted";
  EXPECT_EQ(sign.platform.slept, 3100);
}

// A flashing text is painted when the phase shown changes, and only then.
TEST(WorkOnChange, AFlashingTextIsPaintedWhenThePhaseChanges) {
  Sign sign({"96", "10", "1", true});
  sign.platform.parameters.FlashOn = 3;
  sign.platform.parameters.FlashOff = 2;
  ASSERT_TRUE(sign.Begin());
  sign.platform.mailbox.Publish(Payload("$F1Blink"));
  int phaseChanges = 0;
  uint8_t phase = 255;
  for (int i = 0; i < 40; ++i) {
    const int before = sign.platform.presented;
    sign.e->Tick();
    const bool changed = sign.e->FlashPhase != phase;
    phase = sign.e->FlashPhase;
    if (i > 0) {
      phaseChanges += changed ? 1 : 0;
      EXPECT_EQ(sign.platform.presented - before, changed ? 1 : 0) << "tick " << i;
      EXPECT_EQ(sign.e->Snapshot.shownChanged, changed) << "tick " << i;
    }
  }
  EXPECT_GE(phaseChanges, 10);
}

// A text without flashing looks the same in both phases: a change of phase
// paints nothing.
TEST(WorkOnChange, APhaseChangeOfASteadyTextPaintsNothing) {
  Sign sign({"96", "10", "1", true});
  sign.platform.parameters.FlashOn = 1;
  sign.platform.parameters.FlashOff = 1;
  ASSERT_TRUE(sign.Begin());
  sign.platform.mailbox.Publish(Payload("Steady"));
  sign.e->Tick();
  for (int i = 0; i < 10; ++i) sign.e->Tick();
  EXPECT_EQ(sign.platform.presented, 1);
}

// A platform that keeps no pictures (no window shows the sign) is painted
// none, and holds no picture's memory, yet every tick's snapshot holds what a painted sign's holds;
// a picture it asks for is painted at once, as the painted sign shows it.
TEST(WorkOnChange, APlatformThatKeepsNoPicturesIsPaintedOnlyWhatItAsksFor) {
  Sign unseen({"96", "10", "1", true});
  Sign seen({"96", "10", "1", true});
  for (Sign* sign : {&unseen, &seen}) {
    sign->platform.parameters.FlashOn = 3;
    sign->platform.parameters.FlashOff = 2;
    ASSERT_TRUE(sign->Begin());
    sign->platform.mailbox.Publish(Payload("$C1$F1Blink$F0 $C2steady"));
  }
  unseen.platform.wantsPictures = false;
  for (int i = 0; i < 20; ++i) {
    unseen.e->Tick();
    seen.e->Tick();
    ASSERT_EQ(unseen.e->Snapshot.shownChanged, seen.e->Snapshot.shownChanged) << "tick " << i;
    ASSERT_EQ(unseen.e->Snapshot.flashPhase, seen.e->Snapshot.flashPhase) << "tick " << i;
    ASSERT_EQ(unseen.e->Snapshot.ledsA, seen.e->Snapshot.ledsA) << "tick " << i;
    ASSERT_EQ(unseen.e->Snapshot.ledsB, seen.e->Snapshot.ledsB) << "tick " << i;
  }
  EXPECT_EQ(unseen.platform.presented, 0);
  EXPECT_TRUE(unseen.e->Picture.pixels.empty()) << "a picture nobody looks at is not even made";
  EXPECT_GE(seen.platform.presented, 5) << "the phase changed and was painted";

  unseen.platform.pictureRequested = true;
  unseen.e->Tick();
  seen.e->Tick();
  EXPECT_EQ(unseen.platform.presented, 1);
  EXPECT_EQ(unseen.platform.lastPicture.pixels, seen.platform.lastPicture.pixels);
}

// A text without flashing, clock codes or a moving section does no work per
// tick after its first beyond counting the tick: no layout pass, no unpack,
// no picture, no copy of LEDs, text or variables. Each of the others does
// the work its change needs, and a moving section's ticks paint it and
// unpack only the pixel lines whose LEDs it changed.
TEST(WorkOnChange, AStaticTextDoesNoTickWorkAndAChangingOneDoesItsOwn) {
  struct Case {
    const char* name;
    std::string text;
    bool flashes, clock, moves;
  };
  const Case cases[] = {
      {"static colour text", "$C1Red $C2green$CR$C3yellow", false, false, false},
      {"flashing", "$F1$C2Flash$F0 $C1steady", true, false, false},
      {"the clock", "Time $H0", false, true, false},
      {"a moving section", "$C1still $C2$Mmoving along", false, false, true},
  };
  constexpr int kTicks = 50;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepScheduler scheduler;
    VirtualPlatform platform(scheduler, LocalDateTime{2026, 3, 5, 7, 8, 57});
    platform.choices = {"240", "20", "4", true};
    platform.parameters.FlashOn = 3;
    platform.parameters.FlashOff = 2;
    platform.fontDirectories = {LUMIDOT_FONT_DIR};
    platform.mailbox.Publish(Payload(c.text));
    auto e = std::make_shared<Tsiml>(platform);
    uint64_t snapshots = 0;
    platform.onTick = [&](int64_t, const EngineSnapshot&) { ++snapshots; };
    scheduler.Add(e);
    scheduler.AdvanceTo(1);  // the first tick lays the text out
    ASSERT_EQ(snapshots, 1u);
    EXPECT_GT(e->Work.passes, 0u);
    EXPECT_GT(e->Work.linesUnpacked, 0u);
    const TickWork first = e->Work;
    scheduler.AdvanceTo(int64_t{kTicks} * kTickMs + 1);
    EXPECT_EQ(snapshots, kTicks + 1u);  // every tick counted and handed on
    EXPECT_EQ(e->Snapshot.tick, kTicks + 1u);
    const TickWork& w = e->Work;
    const uint64_t passes = w.passes - first.passes, lines = w.linesUnpacked - first.linesUnpacked,
                   pictures = w.pictures - first.pictures, ledLines = w.ledLines - first.ledLines,
                   texts = w.textCopies - first.textCopies,
                   paints = w.movingPaints - first.movingPaints;
    if (!c.flashes && !c.clock && !c.moves) {
      EXPECT_EQ(w.Total(), first.Total())
          << passes << " passes, " << lines << " lines, " << pictures << " pictures, " << ledLines
          << " LED lines, " << texts << " texts";
      continue;
    }
    if (c.flashes) {
      EXPECT_GE(pictures, 15u);  // a change of phase every two or three ticks
      EXPECT_EQ(passes + lines + ledLines + texts, 0u);
    }
    if (c.clock) {
      EXPECT_GE(passes, 4u);  // one a second: the seconds change
      EXPECT_LE(passes, 6u);
      EXPECT_GT(lines, 0u);
      EXPECT_GT(pictures, 0u);
    }
    if (c.moves) {
      // The pass beside the section from its start, then none: the section
      // paints only an area the pass leaves alone.
      EXPECT_EQ(passes, 1u);
      EXPECT_GE(paints, kTicks - 2u);
      EXPECT_GT(lines, 0u);
      // The section's slot's pixel lines whose LEDs it changed: at most its
      // 20 a tick, where a whole unpack is 8 slots of 20.
      EXPECT_LE(lines, kTicks * 20u);
      EXPECT_GT(ledLines, 0u);
    }
    e->Terminate();
    scheduler.Shutdown();
  }
}

// Ticks beside a moving section leave out the layout pass while the pass
// would write nothing into the section's area: held, tick by tick, against
// the same sign whose every tick runs the whole pass, unpacks every line and
// whose moving text paints after each of its column steps, taking its steps
// in the scheduler's order (those due before a tick first, the one at its
// instant after it).
TEST(WorkOnChange, TicksBesideAMovingSectionShowWhatFullTicksShow) {
  struct Packet {
    int tick;
    std::string text;
  };
  struct MovingCase {
    const char* name;
    DisplayChoices choices;
    std::vector<Packet> packets;
  };
  // clang-format off
  const MovingCase cases[] = {
      {"a section after a word, rows below", {"240", "20", "4", true},
       {{0, "$C1still $C2$MScrolling text across the sign$CR$C1Steady$CR$C3Row three"}}},
      {"a section in a lower line", {"120", "16", "2", true},
       {{0, "$C1Upper$CR$C3$Mlower line moving$CRnext"}}},
      {"the clock beside a section, then new texts", {"120", "16", "2", true},
       {{0, "$H0 $C3$F1on$F0 $C2$Mclock and section"}, {17, "$C1A$Msecond$CRrow"},
        {29, "Still now"}}},
      {"variables beside a section", {"128", "10", "2", true},
       {{0, "$I0 $Mmoving$CR$I1"}, {6, "$Z0AB"}, {11, "$Z1xyz"}}},
  };
  // clang-format on
  constexpr int kTicks = 45;
  const LocalDateTime start{2026, 3, 5, 7, 8, 57};
  for (const MovingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The lean sign: the engine and its moving text on a scheduler.
    std::vector<EngineSnapshot> lean;
    {
      StepScheduler scheduler;
      VirtualPlatform platform(scheduler, start);
      platform.choices = c.choices;
      platform.parameters.Clear = 0;
      platform.fontDirectories = {LUMIDOT_FONT_DIR};
      auto e = std::make_shared<Tsiml>(platform);
      platform.onTick = [&](int64_t, const EngineSnapshot& s) { lean.push_back(s); };
      scheduler.Add(e);
      for (int t = 0; t < kTicks; ++t) {
        for (const Packet& p : c.packets)
          if (p.tick == t) platform.mailbox.Publish(Payload(p.text));
        scheduler.AdvanceTo(int64_t{t} * kTickMs + 1);
      }
      e->Terminate();
      scheduler.Shutdown();
    }
    // The full sign, driven by hand.
    std::vector<EngineSnapshot> full;
    {
      TestPlatform platform;
      platform.choices = c.choices;
      platform.parameters.Clear = 0;
      platform.fontDirectories = {LUMIDOT_FONT_DIR};
      auto e = std::make_shared<Tsiml>(platform);
      ASSERT_TRUE(e->Begin());
      std::shared_ptr<TNasun> moving;
      int64_t movingAt = 0;
      for (int t = 0; t < kTicks; ++t) {
        const int64_t at = int64_t{t} * kTickMs;
        while (moving && movingAt < at) {
          const int next = moving->Step();
          if (next == kColumnStepMs) moving->PaintStep();
          if (next == Thread::kStepEnded) moving.reset();
          movingAt += next;
        }
        for (const Packet& p : c.packets)
          if (p.tick == t) platform.mailbox.Publish(Payload(p.text));
        platform.clock = AddSeconds(start, at / 1000);
        const std::size_t started = platform.startedThreads.size();
        e->TakePacket();
        e->ReportPending = false;
        e->LayoutText();
        e->UnpackPlanes();
        e->StepFlashPhase();
        e->TickCount.fetch_add(1);
        e->TakeSnapshot();
        e->PhaseTicks = e->PhaseTicks + 1;
        full.push_back(e->Snapshot);
        if (platform.startedThreads.size() > started) {
          moving = std::static_pointer_cast<TNasun>(platform.startedThreads.back());
          movingAt = at;  // its first step at the tick's instant, after it
        }
      }
      e->TerminateMovingText();
    }
    ASSERT_EQ(lean.size(), full.size());
    for (std::size_t t = 0; t < lean.size(); ++t) {
      ASSERT_EQ(lean[t].flashPhase, full[t].flashPhase) << "tick " << t;
      ASSERT_EQ(lean[t].ledsA, full[t].ledsA) << "tick " << t;
      ASSERT_EQ(lean[t].ledsB, full[t].ledsB) << "tick " << t;
      ASSERT_EQ(std::memcmp(lean[t].text, full[t].text, sizeof lean[t].text), 0) << "tick " << t;
      ASSERT_EQ(std::memcmp(lean[t].variables, full[t].variables, sizeof lean[t].variables), 0)
          << "tick " << t;
    }
    EXPECT_NE(lean.front().ledsA, lean.back().ledsA);  // the section moved
  }
}

// A pass that writes into a running section's area (here the rest of the
// row's line, filled with spaces, under a section handed over by hand) is
// laid out again every tick, as it must overwrite what the section painted;
// one that leaves the area alone is not.
TEST(WorkOnChange, APassThatWritesIntoTheSectionsAreaRunsEveryTick) {
  struct GuardCase {
    uint8_t slot;
    bool touched;
  };
  const GuardCase cases[] = {{1, true}, {2, false}, {5, false}};
  for (const GuardCase& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    Sign sign({"96", "10", "1", true});  // a one-row sign: the text fills slot 1
    ASSERT_TRUE(sign.Begin());
    sign.platform.mailbox.Publish(Payload("$C1AB"));
    sign.e->Tick();
    Tsiml& e = *sign.e;
    {
      std::lock_guard lock(e.FrameLock);
      e.Slot = c.slot;
      e.FirstLine = 0;
      e.LastLine = 4;
      e.MoveColumn = 40;
      const uint8_t text[] = "moving";
      e.StartMovingText(text, sizeof text - 1);
    }
    for (int i = 0; i < 10; ++i) sign.e->Tick();
    const uint64_t before = e.Work.passes;
    for (int i = 0; i < 10; ++i) sign.e->Tick();
    EXPECT_EQ(e.Work.passes - before, c.touched ? 10u : 0u);
    e.StopMovingText();
  }
}

}  // namespace
