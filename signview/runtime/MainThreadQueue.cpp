#include "MainThreadQueue.h"

#include <utility>

#include "MainThreadWake.h"

MainThreadQueue::MainThreadQueue() : wake_(MainThreadWake::Process()) {}

MainThreadQueue::~MainThreadQueue() {
  Close();
  wake_.Forget(this);
}

bool MainThreadQueue::Post(std::function<void()> fn, bool urgent) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  waiting_.push_back(std::move(fn));
  // Told under this lock: a queue being closed is never told of late.
  if (!std::exchange(woken_, true))
    wake_.Ready(this, urgent);
  else if (urgent)
    wake_.Urge();  // on the list already, perhaps with its wake-up held
  return true;
}

void MainThreadQueue::Close() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(waiting_);
}

void MainThreadQueue::RunWaiting() {
  std::deque<std::function<void()>> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(waiting_);
    woken_ = false;
  }
  for (auto& fn : taken) fn();
}
