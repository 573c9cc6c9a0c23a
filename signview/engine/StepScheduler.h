#pragma once
// One clock for many bodies cut into steps (Thread::Step): every sign's
// engine and its moving text, on the caller's thread, with no thread of
// its own. Time is whole milliseconds that move only when the owner moves
// them: AdvanceTo for virtual time (--render's signs, a browser page),
// RunDue for a real clock (LiveClock, the live signs of a process).
//
// Order: the steps due run one after the other, earliest due time first;
// at the same due time the lower StepRank first (an engine's tick before
// its moving text's step, so each tick shows the column steps made before
// it), then in the order in which they were queued. A body added while a
// step runs (the moving text an engine's tick starts) has its first step
// due at that step's time, after every step already queued for that time
// and rank.
//
// Work takes no time on this clock: a step due at t runs with Now() == t,
// and its next step is due at t plus what it returned.
//
// A body that WaitsForTick (a moving text) keeps this order on a real clock
// too, but the clock need not wake for it: NextWake leaves its steps out,
// and RunDue runs those due, each at its own due time, when it wakes for
// another step, so a tick still follows every step due before it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "Thread.h"

class StepScheduler {
public:
  // Takes one line naming a body and the exception that ended it.
  using FailureReport = std::function<void(const std::string&)>;

  StepScheduler() = default;
  StepScheduler(const StepScheduler&) = delete;
  StepScheduler& operator=(const StepScheduler&) = delete;
  // Shuts down.
  ~StepScheduler();

  // The report of bodies added without one of their own (the body is
  // dropped where its exception left it). Set it before the first Add.
  void SetFailureReport(FailureReport report);

  // Queues body, its first step due now, with the report of its failure
  // (none: the scheduler's). Any thread, a step included. After Shutdown
  // has begun the body is never stepped: it is marked terminated and
  // finished, and false is returned.
  bool Add(std::shared_ptr<Thread> body, FailureReport report = {});

  // The time now, in milliseconds from the scheduler's start; while a step
  // runs, that step's due time. Any thread.
  int64_t Now() const;

  // The due time of the earliest queued step, or none. Any thread.
  std::optional<int64_t> NextDue() const;
  // The due time of the earliest queued step that a real clock wakes for:
  // of a body that does not wait for a tick, or of one asked to stop (its
  // last step lets go of what it holds). Any thread.
  std::optional<int64_t> NextWake() const;

  // Virtual time: runs every step due before milliseconds in the order
  // above, then sets the time to milliseconds (it never goes back). One
  // thread at a time runs steps.
  void AdvanceTo(int64_t milliseconds);

  // Real time: runs every step due at or before now + gather in the order
  // above, each as if at now (a late step's next one is due from now, as a
  // thread that woke late would pause from when it woke; one due within
  // gather runs that much early, so steps of many signs come to share their
  // wake-ups). One thread at a time runs steps. A body that waits for a tick
  // keeps its own pace instead: its next step is due from the step's due
  // time, unless it lags more than kMostWaitMs (a clock held up that long
  // goes on from now, as for any other body, and does not catch up every
  // step it missed).
  void RunDue(int64_t now, int64_t gather = 0);
  static constexpr int64_t kMostWaitMs = 1000;

  // Any thread but the one running steps: takes body off the clock. Waits
  // while its step runs (never for another body's), asks it to stop and
  // steps it on this thread until it has ended. Nothing happens to a body
  // that is not queued (it ended, or was never added).
  void Finish(const std::shared_ptr<Thread>& body);

  // Bodies that have not ended. Any thread.
  std::size_t Running() const;

  // Asks every body to stop and steps each one, whatever its due time,
  // until it has ended. Bodies added later are refused (see Add). Runs once;
  // not from a step.
  void Shutdown();

private:
  // (due time, rank, order of queuing)
  using Key = std::tuple<int64_t, int, uint64_t>;
  struct Entry {
    std::shared_ptr<Thread> body;
    FailureReport report;
  };
  // Runs the queued steps due before `before`; each at its due time, or at
  // `at` when given.
  void Run(int64_t before, std::optional<int64_t> at);
  // Runs one step of entry's body and says when its next is due (none: it
  // ended).
  std::optional<int> RunStep(const Entry& entry);

  mutable std::mutex mutex_;
  std::condition_variable stepDone_;
  std::map<Key, Entry> queue_;
  int64_t now_ = 0;
  uint64_t nextOrder_ = 0;
  const Thread* stepping_ = nullptr;  // the body whose step runs, taken from the queue
  bool shutdown_ = false;
  FailureReport failureReport_;
};
