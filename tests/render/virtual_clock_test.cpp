// The virtual clock: threads take turns in the documented order (earliest
// wake time first, at the same time in the order they went to sleep, a
// spawned thread after those already due), one at a time, whatever real
// time each turn takes; and its end never hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "VirtualClock.h"

namespace {

// What ran when, as "time:name" entries.
class Journal {
public:
  void Note(const VirtualClock& clock, const std::string& name) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::to_string(clock.Now()) + ":" + name);
  }
  std::vector<std::string> Entries() {
    std::lock_guard lock(mutex_);
    return entries_;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// A worker that sleeps `pause` between its turns until stop is set; with
// jitter, each turn also takes a little real time, different every run.
void Worker(VirtualClock& clock, Journal& journal, const std::string& name, int pause,
            std::atomic<bool>& stop, unsigned jitterSeed) {
  std::mt19937 random(jitterSeed);
  while (!stop.load()) {
    journal.Note(clock, name);
    if (jitterSeed) std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
    clock.Sleep(pause);
  }
}

std::vector<std::string> RunSchedule(unsigned jitterSeed) {
  VirtualClock clock;
  Journal journal;
  std::atomic<bool> stop{false};
  // An engine-like thread (100 ms) that starts a stepper (25 ms) on its
  // first turn, and a stepper started by the owner at 40 ms.
  clock.Spawn([&] {
    bool started = false;
    while (!stop.load()) {
      journal.Note(clock, "tick");
      if (!started) {
        started = true;
        clock.Spawn([&] { Worker(clock, journal, "step", 25, stop, jitterSeed); });
      }
      clock.Sleep(100);
    }
  });
  clock.AdvanceTo(40);
  clock.Spawn([&] { Worker(clock, journal, "late", 30, stop, jitterSeed + 1); });
  clock.AdvanceTo(201);
  stop = true;
  clock.Shutdown();
  return journal.Entries();
}

TEST(VirtualClock, TurnsComeInTheDocumentedOrder) {
  // clang-format off
  const std::vector<std::string> want = {
      "0:tick", "0:step",                      // spawned at 0, after the tick
      "25:step",
      "40:late",                               // spawned by the owner at 40
      "50:step", "70:late", "75:step",
      "100:tick", "100:late", "100:step",      // at 100 in the order they slept
      "125:step", "130:late", "150:step", "160:late", "175:step", "190:late",
      "200:tick", "200:step",
  };
  // clang-format on
  EXPECT_EQ(RunSchedule(0), want);
}

TEST(VirtualClock, TheOrderDoesNotDependOnHowLongTurnsTake) {
  const std::vector<std::string> calm = RunSchedule(0);
  for (unsigned seed : {7u, 1234u, 99991u}) EXPECT_EQ(RunSchedule(seed), calm) << "seed " << seed;
}

TEST(VirtualClock, OnlyOneThreadRunsAtATime) {
  VirtualClock clock;
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<bool> stop{false};
  auto body = [&](int pause) {
    while (!stop.load()) {
      const int now = ++inside;
      most.store(std::max(most.load(), now));
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // room for an overlap
      --inside;
      clock.Sleep(pause);
    }
  };
  for (int pause : {10, 10, 15, 25}) clock.Spawn([&, pause] { body(pause); });
  for (int t = 0; t <= 300; t += 7) {
    clock.AdvanceTo(t);
    EXPECT_EQ(inside.load(), 0) << "a thread runs while the owner does, at " << t;
  }
  stop = true;
  clock.Shutdown();
  EXPECT_EQ(most.load(), 1);
}

TEST(VirtualClock, TheOwnerSleepingLetsTheOthersRunAndTimeNeverGoesBack) {
  VirtualClock clock;
  std::atomic<int> turns{0};
  std::atomic<bool> stop{false};
  clock.Spawn([&] {
    while (!stop.load()) {
      ++turns;
      clock.Sleep(10);
    }
  });
  clock.Sleep(95);  // the owner: turns at 0, 10, …, 90
  EXPECT_EQ(clock.Now(), 95);
  EXPECT_EQ(turns.load(), 10);
  clock.AdvanceTo(50);
  EXPECT_EQ(clock.Now(), 95);
  EXPECT_EQ(turns.load(), 10);
  stop = true;
  clock.Shutdown();
}

TEST(VirtualClock, ShutdownEndsSleepersAndRefusesNewThreads) {
  VirtualClock clock;
  std::atomic<bool> stop{false};
  std::atomic<int> ended{0};
  for (int i = 0; i < 3; ++i)
    clock.Spawn([&] {
      while (!stop.load()) clock.Sleep(1000000);
      ++ended;
    });
  clock.AdvanceTo(1);
  EXPECT_EQ(clock.Running(), 3u);
  stop = true;
  clock.Shutdown();  // every Sleep returns at once; this joins them all
  EXPECT_EQ(ended.load(), 3);
  EXPECT_EQ(clock.Running(), 0u);
  bool ran = false;
  EXPECT_FALSE(clock.Spawn([&] { ran = true; }));
  EXPECT_FALSE(ran);
}

TEST(VirtualClock, AThreadThatThrowsEndsAndTheOthersGoOn) {
  VirtualClock clock;
  std::atomic<int> turns{0};
  std::atomic<bool> stop{false};
  clock.Spawn([&] {
    clock.Sleep(10);
    throw std::runtime_error("fails");
  });
  clock.Spawn([&] {
    while (!stop.load()) {
      ++turns;
      clock.Sleep(10);
    }
  });
  clock.AdvanceTo(100);
  EXPECT_EQ(turns.load(), 10);
  EXPECT_EQ(clock.Running(), 1u);
  stop = true;
}

}  // namespace
