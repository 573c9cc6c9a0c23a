#pragma once
// The one clock of a program's live signs: a StepScheduler moved by real
// time on one thread, which wakes only when a step is due (or a body was
// added) and runs every step due then. Every sign of the process (the
// window's, --headless's, each of a wall's) has its engine ticks and its
// moving-text steps here, so a sign costs no thread and no descriptor.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "StepScheduler.h"

class LiveClock {
public:
  // Starts the clock's thread.
  LiveClock();
  // Stops the thread, then ends every body still queued.
  ~LiveClock();
  LiveClock(const LiveClock&) = delete;
  LiveClock& operator=(const LiveClock&) = delete;

  // The clock of this process, made at its first use.
  static LiveClock& Process();

  // As StepScheduler::Add, waking the clock for the body's first step.
  bool Add(std::shared_ptr<Thread> body, StepScheduler::FailureReport report = {});
  // As StepScheduler::Finish: not from a step.
  void Finish(const std::shared_ptr<Thread>& body) { scheduler_.Finish(body); }

  // Whether the calling thread is the clock's (a step runs on it).
  bool OnClockThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  // Called on the clock's thread before and after every batch of steps it
  // runs at one wake-up (any thread may set them, at any time): a program
  // holds back the wake-ups its signs' steps ask of its main thread until
  // the batch is over, so a wall's ticks wake it once, not once a sign.
  using BatchHook = void (*)();
  void SetBatchHooks(BatchHook begin, BatchHook end);

private:
  void Run();
  int64_t NowMs() const;

  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  StepScheduler scheduler_;
  std::atomic<BatchHook> batchBegins_{nullptr}, batchEnds_{nullptr};
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t adds_ = 0;  // bodies added: the clock looks at its queue again
  bool stop_ = false;
  std::thread thread_;
};
