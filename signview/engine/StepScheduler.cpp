#include "StepScheduler.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

StepScheduler::~StepScheduler() { Shutdown(); }

void StepScheduler::SetFailureReport(std::function<void(const std::string&)> report) {
  std::lock_guard lock(mutex_);
  failureReport_ = std::move(report);
}

bool StepScheduler::Add(std::shared_ptr<Thread> body) {
  if (!body) return false;
  {
    std::lock_guard lock(mutex_);
    if (!shutdown_) {
      const int rank = body->StepRank();
      queue_.emplace(Key{now_, rank, nextOrder_++}, std::move(body));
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

std::size_t StepScheduler::Running() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + stepping_;
}

std::optional<int> StepScheduler::RunStep(Thread& body) {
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
    std::function<void(const std::string&)> report;
    {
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

void StepScheduler::AdvanceTo(int64_t milliseconds) {
  std::unique_lock lock(mutex_);
  while (!shutdown_ && !queue_.empty() && std::get<0>(queue_.begin()->first) < milliseconds) {
    auto node = queue_.extract(queue_.begin());
    const int64_t due = std::get<0>(node.key());
    now_ = std::max(now_, due);
    ++stepping_;
    lock.unlock();
    const std::optional<int> next = RunStep(*node.mapped());
    lock.lock();
    --stepping_;
    if (next) {
      node.key() = Key{now_ + *next, std::get<1>(node.key()), nextOrder_++};
      queue_.insert(std::move(node));
    }
  }
  now_ = std::max(now_, milliseconds);
}

void StepScheduler::Shutdown() {
  std::vector<std::shared_ptr<Thread>> bodies;
  {
    std::lock_guard lock(mutex_);
    if (shutdown_) return;
    shutdown_ = true;
    for (auto& [key, body] : queue_) bodies.push_back(std::move(body));
    queue_.clear();
  }
  for (auto& body : bodies) body->Terminate();
  // A body that was asked to stop ends within a step or two (an engine
  // that has not begun begins and ends in one); one that starts another
  // body now is refused by Add, which marks it finished.
  for (auto& body : bodies)
    while (RunStep(*body)) {
    }
}
