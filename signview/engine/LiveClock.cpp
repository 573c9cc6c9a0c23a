#include "LiveClock.h"

#include <utility>

namespace {
// Steps due this soon after a wake-up run with it: nothing looks at a
// sign's frames between its ticks, and the tick-before-step order holds
// within the batch, so a few milliseconds early change no tick's picture
// and let the signs of a wall share one wake-up.
constexpr int64_t kGatherMs = 5;
}  // namespace

LiveClock::LiveClock() : thread_([this] { Run(); }) {}

LiveClock::~LiveClock() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  scheduler_.Shutdown();
}

LiveClock& LiveClock::Process() {
  static LiveClock clock;
  return clock;
}

int64_t LiveClock::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

bool LiveClock::Add(std::shared_ptr<Thread> body, StepScheduler::FailureReport report) {
  const bool added = scheduler_.Add(std::move(body), std::move(report));
  if (added) {
    {
      std::lock_guard lock(mutex_);
      ++adds_;
    }
    wake_.notify_one();
  }
  return added;
}

void LiveClock::SetBatchHooks(BatchHook begin, BatchHook end) {
  batchBegins_.store(begin);
  batchEnds_.store(end);
}

void LiveClock::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const uint64_t seen = adds_;
    lock.unlock();
    const int64_t now = NowMs();
    // A moving text's steps wait for its engine's tick (or any other
    // step's wake-up): a scrolling sign wakes the clock for its ticks alone.
    const std::optional<int64_t> due = scheduler_.NextWake();
    if (due && *due <= now) {
      const BatchHook begins = batchBegins_.load(), ends = batchEnds_.load();
      if (begins) begins();
      scheduler_.RunDue(now, kGatherMs);
      if (ends) ends();
      lock.lock();
      continue;
    }
    lock.lock();
    const auto woken = [&] { return stop_ || adds_ != seen; };
    if (due)
      wake_.wait_until(lock, start_ + std::chrono::milliseconds(*due), woken);
    else
      wake_.wait(lock, woken);
  }
}
