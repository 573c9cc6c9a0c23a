// The live clock: the steps of many bodies on its one thread, and a sign's
// bodies taken off it so that none is stepped after the sign's end, even
// while one of its steps runs. Waits are on the bodies' own signals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "LiveClock.h"
#include "SignBodies.h"

namespace {

// Signals reached by the bodies' steps.
struct Signals {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::thread::id> threads;
  int reached = 0;  // bodies that made their third step

  bool WaitFor(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    // A generous bound: it fails only when the steps never come.
    return changed.wait_for(lock, std::chrono::seconds(20), done);
  }
};

// Steps every pause milliseconds, noting its thread; a step may be held
// until released, to stop the body while its step runs.
struct Counting : Thread {
  Counting(Signals& s, int p) : signals(s), pause(p) {}
  Signals& signals;
  int pause;
  std::atomic<int> steps{0};
  std::atomic<bool> holdNext{false};
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};

  void Execute() override {}
  int Step() override {
    if (holdNext.exchange(false)) {
      {
        std::lock_guard lock(signals.mutex);
        holding = true;
      }
      signals.changed.notify_all();
      std::unique_lock lock(signals.mutex);
      signals.changed.wait(lock, [&] { return release.load(); });
    }
    if (Terminated()) return kStepEnded;
    {
      std::lock_guard lock(signals.mutex);
      signals.threads.insert(std::this_thread::get_id());
      if (++steps == 3) ++signals.reached;
    }
    signals.changed.notify_all();
    return pause;
  }
};

TEST(LiveClock, ManyBodiesStepOnTheClocksOneThread) {
  Signals signals;
  LiveClock clock;
  std::vector<std::shared_ptr<Counting>> bodies;
  for (int i = 0; i < 200; ++i) {
    bodies.push_back(std::make_shared<Counting>(signals, i % 2 ? 25 : 100));
    clock.Add(bodies.back());
  }
  ASSERT_TRUE(signals.WaitFor([&] { return signals.reached == 200; }));
  std::lock_guard lock(signals.mutex);
  ASSERT_EQ(signals.threads.size(), 1u);
  EXPECT_NE(*signals.threads.begin(), std::this_thread::get_id());
}

TEST(SignBodies, AStoppedSignsBodiesAreOffTheClockEvenWhenStoppedMidStep) {
  Signals signals;
  LiveClock clock;
  SignBodies sign(clock), other(clock);
  auto idle = std::make_shared<Counting>(signals, 50);
  auto held = std::make_shared<Counting>(signals, 1);
  auto neighbour = std::make_shared<Counting>(signals, 1);
  sign.Start(idle);
  sign.Start(held);
  other.Start(neighbour);
  ASSERT_TRUE(signals.WaitFor([&] { return held->steps >= 3 && neighbour->steps >= 3; }));
  EXPECT_EQ(sign.Running(), 2u);
  // Stop the sign while a step of it runs: the stop waits for that step.
  held->holdNext = true;
  ASSERT_TRUE(signals.WaitFor([&] { return held->holding.load(); }));
  std::thread stopper([&] { sign.StopAndJoinAll(); });
  // The stop asks every body to stop before it takes any off the clock.
  while (!held->Terminated()) std::this_thread::yield();
  {
    std::lock_guard lock(signals.mutex);
    held->release = true;
  }
  signals.changed.notify_all();
  stopper.join();
  EXPECT_EQ(sign.Running(), 0u);
  EXPECT_TRUE(idle->Finished());
  EXPECT_TRUE(held->Finished());
  // The clock holds neither any more, so neither is stepped again.
  EXPECT_EQ(idle.use_count(), 1);
  EXPECT_EQ(held.use_count(), 1);
  // A body started after the end never runs.
  auto late = std::make_shared<Counting>(signals, 1);
  sign.Start(late);
  EXPECT_TRUE(late->Terminated());
  EXPECT_TRUE(late->Finished());
  EXPECT_EQ(late.use_count(), 1);
  // The other sign goes on.
  const int before = neighbour->steps;
  EXPECT_TRUE(signals.WaitFor([&] { return neighbour->steps > before + 3; }));
  EXPECT_EQ(late->steps, 0);
}

}  // namespace
