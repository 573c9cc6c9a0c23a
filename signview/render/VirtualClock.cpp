#include "VirtualClock.h"

#include <algorithm>

namespace {
// The clock and id of a spawned thread, on that thread.
thread_local const VirtualClock* tlClock = nullptr;
thread_local uint64_t tlId = 0;
}  // namespace

VirtualClock::~VirtualClock() { Shutdown(); }

int64_t VirtualClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::size_t VirtualClock::Running() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(workers_.begin(), workers_.end(),
                                                [](const auto& w) { return !w.second.done; }));
}

bool VirtualClock::Spawn(std::function<void()> body) {
  std::lock_guard lock(mutex_);
  if (shutdown_) return false;
  ReapLocked();
  const uint64_t id = nextId_++;
  queue_.emplace(std::pair{now_, nextSequence_++}, id);
  Worker& worker = workers_[id];
  worker.os = std::thread([this, id, body = std::move(body)] { WorkerBody(id, body); });
  return true;
}

void VirtualClock::WorkerBody(uint64_t id, const std::function<void()>& body) {
  tlClock = this;
  tlId = id;
  {
    std::unique_lock lock(mutex_);
    turnChanged_.wait(lock, [&] { return shutdown_ || turn_ == id; });
  }
  try {
    body();
  } catch (...) {
    // A thread that meets an error ends silently, as on the real platform.
  }
  std::lock_guard lock(mutex_);
  // After Shutdown the worker is no longer listed: Shutdown joins it.
  if (const auto it = workers_.find(id); it != workers_.end()) it->second.done = true;
  if (turn_ == id && !shutdown_) PassTurnLocked();
}

void VirtualClock::Sleep(int milliseconds) {
  const int64_t pause = std::max(milliseconds, 0);
  if (tlClock != this || tlId == 0) {
    AdvanceTo(Now() + pause);
    return;
  }
  std::unique_lock lock(mutex_);
  if (shutdown_) return;
  queue_.emplace(std::pair{now_ + pause, nextSequence_++}, tlId);
  PassTurnLocked();
  turnChanged_.wait(lock, [&] { return shutdown_ || turn_ == tlId; });
}

void VirtualClock::PassTurnLocked() {
  // The next thread due before the owner's target gets the turn straight
  // away (which may be the caller itself); else the owner gets it back.
  if (advancing_ && !queue_.empty() && queue_.begin()->first.first < target_) {
    const auto next = queue_.begin();
    now_ = std::max(now_, next->first.first);
    turn_ = next->second;
    queue_.erase(next);
  } else {
    turn_ = 0;
  }
  turnChanged_.notify_all();
}

void VirtualClock::AdvanceTo(int64_t milliseconds) {
  std::unique_lock lock(mutex_);
  if (!shutdown_ && milliseconds > now_) {
    advancing_ = true;
    target_ = milliseconds;
    PassTurnLocked();
    turnChanged_.wait(lock, [&] { return shutdown_ || turn_ == 0; });
    advancing_ = false;
  }
  now_ = std::max(now_, milliseconds);
}

void VirtualClock::ReapLocked() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->second.done && it->second.os.joinable()) {
      it->second.os.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void VirtualClock::Shutdown() {
  std::map<uint64_t, Worker> taken;
  {
    std::lock_guard lock(mutex_);
    shutdown_ = true;
    queue_.clear();
    turnChanged_.notify_all();
    taken.swap(workers_);
  }
  // No thread is spawned after shutdown_ is set, so one sweep joins all.
  for (auto& [id, worker] : taken)
    if (worker.os.joinable()) worker.os.join();
}
