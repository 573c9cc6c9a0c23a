// The moving text's column steps reach the frames where the engine next
// reads or overwrites them, not at every step: every tick must find the
// frames, and show the LEDs, that a paint after every column step leaves.
// Held, tick by tick, against the same sign whose moving text paints at
// every step, through new texts that stop a section mid-pass, cleared
// frames, flashing sections and the end of the engine.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Moving/TNasun.h"
#include "Packet.h"
#include "VirtualPlatform.h"
#include "engine/StepScheduler.h"
#include "engine/Tsiml.h"

namespace {

std::vector<uint8_t> TextPacket(const std::string& text) {
  return BuildPacket(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A moving text that paints its strip after each of its column steps (a
// step that pauses kColumnStepMs after it), as a thread that paints every
// column step does.
class PaintingEveryStep : public Thread {
public:
  explicit PaintingEveryStep(std::shared_ptr<TNasun> inner) : inner_(std::move(inner)) {}
  void Execute() override {}
  int StepRank() const override { return inner_->StepRank(); }
  int Step() override {
    if (Terminated()) inner_->Terminate();
    const int next = inner_->Step();
    if (next == kColumnStepMs) inner_->PaintStep();
    return next;
  }

private:
  std::shared_ptr<TNasun> inner_;
};

class EveryStepPlatform : public VirtualPlatform {
public:
  EveryStepPlatform(StepScheduler& scheduler, LocalDateTime start)
      : VirtualPlatform(scheduler, start), scheduler_(scheduler) {}
  void StartThread(std::shared_ptr<Thread> thread) override {
    scheduler_.Add(
        std::make_shared<PaintingEveryStep>(std::static_pointer_cast<TNasun>(std::move(thread))));
  }

private:
  StepScheduler& scheduler_;
};

// The frame buffer's rule: slot s, pixel line p, column c is the slot's bit
// pair in byte 960 p + B - c.
int Led(const std::vector<uint8_t>& frame, int slot, int p, int c) {
  static constexpr int kShift[4] = {0, 6, 4, 2};
  return frame[960 * p + (slot <= 4 ? 479 : 959) - c] >> kShift[(slot - 1) % 4] & 3;
}

// Whether the snapshot's LEDs are those of the frames (a tick unpacks and
// copies only the lines that changed; every other line must still agree).
bool LedsFollowFrames(const EngineSnapshot& s, const std::vector<uint8_t>& frameA,
                      const std::vector<uint8_t>& frameB) {
  for (int r = 0; r < s.rows; ++r)
    for (int p = 0; p < s.lines; ++p)
      for (int c = 0; c < s.columns; ++c)
        if (s.Led(true, r, p, c) != Led(frameA, r + 1, p, c) ||
            s.Led(false, r, p, c) != Led(frameB, r + 1, p, c))
          return false;
  return true;
}

struct Seen {
  std::vector<uint8_t> frameA, frameB;
  EngineSnapshot snapshot;
};

struct Packet {
  int tick;  // published before this tick
  std::string text;
};

struct Case {
  const char* name;
  DisplayChoices choices;
  int clear;  // the parameter memory's clear mode
  int flashOn, flashOff;
  std::vector<Packet> packets;
};

// One sign on a scheduler of its own: the frames and the snapshot of every
// tick, and the frames once the engine has ended.
struct SignRun {
  std::vector<Seen> ticks;
  std::vector<uint8_t> endA, endB;
};

template <typename Platform>
SignRun RunSign(const Case& c, int ticks) {
  const LocalDateTime start{2026, 3, 5, 7, 8, 57};
  StepScheduler scheduler;
  Platform platform(scheduler, start);
  platform.choices = c.choices;
  platform.parameters.Clear = c.clear;
  platform.parameters.FlashOn = c.flashOn;
  platform.parameters.FlashOff = c.flashOff;
  platform.fontDirectories = {LUMIDOT_FONT_DIR};
  auto engine = std::make_shared<Tsiml>(platform);
  SignRun run;
  platform.onTick = [&](int64_t, const EngineSnapshot& s) {
    run.ticks.push_back({std::vector<uint8_t>(engine->FrameA, engine->FrameA + kFrameSize),
                         std::vector<uint8_t>(engine->FrameB, engine->FrameB + kFrameSize), s});
  };
  scheduler.Add(engine);
  for (int t = 0; t < ticks; ++t) {
    for (const Packet& p : c.packets)
      if (p.tick == t) platform.mailbox.Publish(TextPacket(p.text));
    // Every step due before the tick, the tick, and the step at its instant.
    scheduler.AdvanceTo(int64_t{t} * kTickMs + 1);
  }
  engine->Terminate();
  scheduler.AdvanceTo(int64_t{ticks} * kTickMs + 1);  // the engine ends
  run.endA.assign(engine->FrameA, engine->FrameA + kFrameSize);
  run.endB.assign(engine->FrameB, engine->FrameB + kFrameSize);
  scheduler.Shutdown();
  return run;
}

// clang-format off
const Case kCases[] = {
    {"a long section after a word", {"240", "20", "4", true}, 0, 5, 5,
     {{0, "$C1still $C2$MLumidot moving text for a while"}}},
    {"a flashing section, fast flashing", {"96", "10", "1", false}, 0, 2, 1,
     {{0, "$F1$Mflashing and moving"}}},
    {"new texts stop sections mid-pass, frames cleared", {"120", "16", "2", true}, 76, 5, 5,
     {{0, "$C3$Mfirst section"}, {7, "$C2two $Msecond one"}, {19, "Still"}, {23, "$Mthird"}}},
    {"new texts over frames kept", {"120", "16", "2", true}, 0, 5, 5,
     {{0, "$Mfirst section"}, {9, "$C1A$Msecond"}, {13, "$H0 $C3$F1on$F0 $C2$Mclock"}}},
};
// clang-format on

TEST(MovingPaint, EveryTickFindsTheFramesAPaintAfterEveryStepLeaves) {
  constexpr int kTicks = 40;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SignRun got = RunSign<VirtualPlatform>(c, kTicks);
    const SignRun want = RunSign<EveryStepPlatform>(c, kTicks);
    ASSERT_EQ(got.ticks.size(), static_cast<std::size_t>(kTicks));
    ASSERT_EQ(want.ticks.size(), got.ticks.size());
    for (std::size_t t = 0; t < got.ticks.size(); ++t) {
      ASSERT_EQ(got.ticks[t].frameA, want.ticks[t].frameA) << "tick " << t;
      ASSERT_EQ(got.ticks[t].frameB, want.ticks[t].frameB) << "tick " << t;
      ASSERT_EQ(got.ticks[t].snapshot.flashPhase, want.ticks[t].snapshot.flashPhase);
      ASSERT_EQ(got.ticks[t].snapshot.ledsA, want.ticks[t].snapshot.ledsA) << "tick " << t;
      ASSERT_EQ(got.ticks[t].snapshot.ledsB, want.ticks[t].snapshot.ledsB) << "tick " << t;
      ASSERT_TRUE(LedsFollowFrames(got.ticks[t].snapshot, got.ticks[t].frameA, got.ticks[t].frameB))
          << "tick " << t;
    }
    // The steps after the last tick are in the frames the ended engine left.
    EXPECT_EQ(got.endA, want.endA);
    EXPECT_EQ(got.endB, want.endB);
    // The sections did move.
    EXPECT_NE(got.ticks.front().snapshot.ledsA, got.ticks.back().snapshot.ledsA);
  }
}

}  // namespace
