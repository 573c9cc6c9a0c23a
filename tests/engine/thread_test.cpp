// Threads stop cooperatively, free themselves and are joined at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Thread.h"

namespace {

// Spins, counting each pass in loops, until Terminated reports a stop request; the tests wait for
// loops to be above zero to know its OS thread is running.
class Spinner : public Thread {
public:
  std::atomic<int> loops{0};
  void Execute() override {
    while (!Terminated()) {
      loops.fetch_add(1);
      std::this_thread::yield();
    }
  }
};

class Starter : public Thread {
public:
  explicit Starter(ThreadRegistry& r) : registry(r) {}
  ThreadRegistry& registry;
  std::weak_ptr<Spinner> child;  // read only once started is true
  std::atomic<bool> started{false};
  void Execute() override {
    auto spinner = std::make_shared<Spinner>();
    child = spinner;
    // The release store comes after child is written, and the test reads child only after an
    // acquire load sees true, so the weak_ptr it copies is never half-written.
    started.store(true, std::memory_order_release);
    // The child goes to the same registry the test later stops, so StopAndJoinAll is expected to
    // reach threads started while others run.
    registry.Start(spinner);
    while (!Terminated()) std::this_thread::yield();
  }
};

class Thrower : public Thread {
public:
  void Execute() override { throw std::runtime_error("boom"); }
};

TEST(ThreadRegistry, StopAndJoinAllStopsEveryThreadAndFreesIt) {
  ThreadRegistry registry;
  std::weak_ptr<Spinner> a, b;
  {
    auto s1 = std::make_shared<Spinner>(), s2 = std::make_shared<Spinner>();
    a = s1;
    b = s2;
    registry.Start(s1);
    registry.Start(s2);
    while (s1->loops == 0 || s2->loops == 0) std::this_thread::yield();
  }
  EXPECT_EQ(registry.Running(), 2u);
  registry.StopAndJoinAll();
  EXPECT_TRUE(a.expired());
  EXPECT_TRUE(b.expired());
  EXPECT_EQ(registry.Running(), 0u);
}

TEST(ThreadRegistry, ThreadsStartedByThreadsAreJoinedToo) {
  ThreadRegistry registry;
  auto starter = std::make_shared<Starter>(registry);
  std::weak_ptr<Starter> watch = starter;
  registry.Start(starter);
  while (!starter->started.load(std::memory_order_acquire)) std::this_thread::yield();
  std::weak_ptr<Spinner> child = starter->child;
  // Only the registry now owns the starter, so watch expires only if the join frees it.
  starter.reset();
  registry.StopAndJoinAll();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(child.expired());
}

TEST(ThreadRegistry, AnErrorEndsTheThreadSilently) {
  ThreadRegistry registry;
  auto t = std::make_shared<Thrower>();
  registry.Start(t);
  // The thread marks itself finished just before its OS thread ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The ten-second deadline keeps a thread that never finishes from hanging the test.
  while (registry.Running() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(registry.Running(), 0u);
  EXPECT_TRUE(t->Finished());
}

class Named : public Thread {
public:
  void Execute() override { throw 42; }
  std::string Name() const override { return "The counter"; }
};

TEST(ThreadRegistry, AnErrorThatEndsAThreadIsReportedOnceByName) {
  std::mutex mutex;
  std::vector<std::string> reports;
  ThreadRegistry registry;
  // The callback can run on the ending threads at once, so the vector is guarded by the mutex.
  registry.SetFailureReport([&](const std::string& line) {
    std::lock_guard lock(mutex);
    reports.push_back(line);
  });
  auto thrower = std::make_shared<Thrower>();
  registry.Start(thrower);
  registry.Start(std::make_shared<Named>());
  auto spinner = std::make_shared<Spinner>();
  registry.Start(spinner);  // stopped on request: nothing to report
  // Each ending thread reports before its join returns.
  registry.StopAndJoinAll();
  EXPECT_TRUE(thrower->Finished());
  // Reports come in whatever order the threads end, so they are sorted; Thrower, without a Name,
  // is reported as "A thread".
  std::sort(reports.begin(), reports.end());
  EXPECT_EQ(reports, (std::vector<std::string>{"A thread stopped on an error: boom",
                                               "The counter stopped on an error: an exception "
                                               "of unknown type"}));
}

// Once closed, the registry marks a new thread terminated and finished without running Execute, so
// loops stays zero.
TEST(ThreadRegistry, NoStartAfterClosing) {
  ThreadRegistry registry;
  registry.StopAndJoinAll();
  auto s = std::make_shared<Spinner>();
  registry.Start(s);
  EXPECT_TRUE(s->Terminated());
  EXPECT_TRUE(s->Finished());
  EXPECT_EQ(s->loops.load(), 0);
}

}  // namespace
