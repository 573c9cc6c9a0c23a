#include "StepScheduler.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

StepScheduler::~StepScheduler() { Shutdown(); }

void StepScheduler::SetFailureReport(FailureReport report) {
  std::lock_guard lock(mutex_);
  failureReport_ = std::move(report);
}

bool StepScheduler::Add(std::shared_ptr<Thread> body, FailureReport report) {
  if (!body) return false;
  {
    std::lock_guard lock(mutex_);
    if (!shutdown_) {
      const int rank = body->StepRank();
      queue_.emplace(Key{now_, rank, nextOrder_++}, Entry{std::move(body), std::move(report)});
      return true;
    }
  }
  body->Terminate();
  body->finished_.store(true, std::memory_order_release);
  return false;
}

int64_t StepScheduler::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::optional<int64_t> StepScheduler::NextDue() const {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  return std::get<0>(queue_.begin()->first);
}

std::optional<int64_t> StepScheduler::NextWake() const {
  std::lock_guard lock(mutex_);
  // The waiting steps before the first one woken for are few: a wall's
  // moving texts make at most four between two of their engines' ticks.
  for (const auto& [key, entry] : queue_)
    if (!entry.body->WaitsForTick() || entry.body->Terminated()) return std::get<0>(key);
  return std::nullopt;
}

std::size_t StepScheduler::Running() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + (stepping_ ? 1 : 0);
}

std::optional<int> StepScheduler::RunStep(const Entry& entry) {
  Thread& body = *entry.body;
  std::string failure;
  try {
    const int next = body.Step();
    if (next != Thread::kStepEnded) return std::max(next, 0);
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "an exception of unknown type";
  }
  if (!failure.empty()) {
    FailureReport report = entry.report;
    if (!report) {
      std::lock_guard lock(mutex_);
      report = failureReport_;
    }
    // The body ends either way (a sign's engine then stops where it was);
    // the report says why, or the sign would freeze without a word.
    if (report) {
      try {
        report(body.Name() + " stopped on an error: " + failure);
      } catch (...) {
      }
    }
  }
  body.finished_.store(true, std::memory_order_release);
  return std::nullopt;
}

void StepScheduler::Run(int64_t before, std::optional<int64_t> at) {
  std::unique_lock lock(mutex_);
  while (!shutdown_ && !queue_.empty() && std::get<0>(queue_.begin()->first) < before) {
    auto node = queue_.extract(queue_.begin());
    const int64_t due = std::get<0>(node.key());
    now_ = std::max(now_, at ? *at : due);
    // On a real clock a body that waits for a tick keeps its own pace.
    const int64_t from =
        at && node.mapped().body->WaitsForTick() && due >= *at - kMostWaitMs ? due : now_;
    stepping_ = node.mapped().body.get();
    lock.unlock();
    const std::optional<int> next = RunStep(node.mapped());
    lock.lock();
    stepping_ = nullptr;
    if (next) {
      node.key() = Key{from + *next, std::get<1>(node.key()), nextOrder_++};
      queue_.insert(std::move(node));
    } else {
      node = {};  // an ended body is let go before anyone hears of it
    }
    stepDone_.notify_all();
  }
}

void StepScheduler::AdvanceTo(int64_t milliseconds) {
  Run(milliseconds, std::nullopt);
  std::lock_guard lock(mutex_);
  now_ = std::max(now_, milliseconds);
}

void StepScheduler::RunDue(int64_t now, int64_t gather) {
  Run(now + std::max<int64_t>(gather, 0) + 1, now);
  std::lock_guard lock(mutex_);
  now_ = std::max(now_, now);
}

void StepScheduler::Finish(const std::shared_ptr<Thread>& body) {
  if (!body) return;
  std::optional<Entry> taken;
  {
    std::unique_lock lock(mutex_);
    stepDone_.wait(lock, [&] { return stepping_ != body.get(); });
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
      if (it->second.body == body) {
        taken = std::move(it->second);
        queue_.erase(it);
        break;
      }
    }
  }
  if (!taken) return;
  body->Terminate();
  while (RunStep(*taken)) {
  }
}

void StepScheduler::Shutdown() {
  std::vector<Entry> entries;
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) return;
    shutdown_ = true;
    for (auto& [key, entry] : queue_) entries.push_back(std::move(entry));
    queue_.clear();
  }
  for (auto& entry : entries) entry.body->Terminate();
  // A body that was asked to stop ends within a step or two (an engine
  // that has not begun begins and ends in one); one that starts another
  // body now is refused by Add, which marks it finished.
  for (auto& entry : entries)
    while (RunStep(entry)) {
    }
}
