/*
 * Implements the log, the hand-off and the clock of InlinePlatform: log lines are kept under a
 * mutex, a hand-off runs its step on the calling thread, and the window size is only recorded.
 */
#include "InlinePlatform.h"

std::vector<std::string> InlinePlatform::Log() {
  std::lock_guard lock(logMutex_);
  return log_;
}

void InlinePlatform::ClearLog() {
  std::lock_guard lock(logMutex_);
  log_.clear();
}

bool InlinePlatform::RunOnMain(const std::function<void()>& step) {
  // The flag is read before the step, so a step asked for once shutdown has begun never runs.
  if (shuttingDown.load()) return false;
  step();
  return true;
}

void InlinePlatform::AppendLog(LogKind, const std::string& line) {
  {
    std::lock_guard lock(logMutex_);
    log_.push_back(line);
  }
  // onLog runs after the mutex is released, so it may call Log or ClearLog without blocking on the
  // same lock.
  if (onLog) onLog(line);
}

void InlinePlatform::SizeWindow(int width, int height) {
  clientWidth = width;
  clientHeight = height;
}

LocalDateTime InlinePlatform::Now() { return clock ? *clock : LocalTimeNow(); }
