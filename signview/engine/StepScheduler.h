#pragma once
// One clock for many bodies cut into steps (Thread::Step): every sign's
// engine and its moving text, on the caller's thread, with no thread of
// its own. Time is whole milliseconds that move only when the owner moves
// them (AdvanceTo), so the same scheduler runs --render's signs on virtual
// time, and a live program's signs when a real clock moves it.
//
// Order: the steps due before the target run one after the other, earliest
// due time first; at the same due time the lower StepRank first (an
// engine's tick before its moving text's step, so each tick shows the
// column steps made before it), then in the order in which they were
// queued. A body added while a step runs (the moving text an engine's tick
// starts) has its first step due at that step's time, after every step
// already queued for that time and rank.
//
// Work takes no time on this clock: a step due at t runs with Now() == t,
// and its next step is due at t plus what it returned.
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
  StepScheduler() = default;
  StepScheduler(const StepScheduler&) = delete;
  StepScheduler& operator=(const StepScheduler&) = delete;
  // Shuts down.
  ~StepScheduler();

  // Called with one line naming the body and the exception that ended it
  // (the body is then dropped where it was). Set it before the first Add.
  void SetFailureReport(std::function<void(const std::string&)> report);

  // Queues body, its first step due now. Any thread, a step included. After
  // Shutdown has begun the body is never stepped: it is marked terminated
  // and finished, and false is returned.
  bool Add(std::shared_ptr<Thread> body);

  // The time now, in milliseconds from the scheduler's start; while a step
  // runs, that step's due time. Any thread.
  int64_t Now() const;

  // The due time of the earliest queued step, or none. Any thread.
  std::optional<int64_t> NextDue() const;

  // Runs every step due before milliseconds in the order above, then sets
  // the time to milliseconds (it never goes back). One thread at a time.
  void AdvanceTo(int64_t milliseconds);

  // Bodies that have not ended. Any thread.
  std::size_t Running() const;

  // Asks every body to stop and steps each one, whatever its due time,
  // until it has ended. Bodies added later are refused (see Add). Runs once;
  // not from a step.
  void Shutdown();

private:
  // (due time, rank, order of queuing)
  using Key = std::tuple<int64_t, int, uint64_t>;
  // Runs one step of body and says when its next is due (none: it ended).
  std::optional<int> RunStep(Thread& body);

  mutable std::mutex mutex_;
  std::map<Key, std::shared_ptr<Thread>> queue_;
  int64_t now_ = 0;
  uint64_t nextOrder_ = 0;
  std::size_t stepping_ = 0;  // steps under way (taken from the queue)
  bool shutdown_ = false;
  std::function<void(const std::string&)> failureReport_;
};
