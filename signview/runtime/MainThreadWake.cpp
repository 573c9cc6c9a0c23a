#include "MainThreadWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include <QSocketNotifier>

#include "MainThreadQueue.h"
#include "engine/LiveClock.h"

namespace {
thread_local int tHolds = 0;      // HoldOnThisThread nesting
thread_local bool tHeld = false;  // a wake-up this thread asked for waits
}  // namespace

MainThreadWake& MainThreadWake::Process() {
  // Never destroyed: queues of signs that outlive main's return (static
  // ones in tests) still find it.
  static MainThreadWake* wake = new MainThreadWake;
  return *wake;
}

MainThreadWake::MainThreadWake() {
  fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0) throw std::runtime_error("no eventfd for the main thread's wake-up");
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { RunReady(); });
  // The signs' steps all run on the live clock's thread: its batches of
  // ticks wake the main thread once each.
  LiveClock::Process().SetBatchHooks(&MainThreadWake::HoldOnThisThread,
                                     &MainThreadWake::ReleaseOnThisThread);
}

void MainThreadWake::Ready(MainThreadQueue* queue, bool urgent) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(queue);
    if (tHolds > 0 && !urgent) {
      tHeld = true;
      return;
    }
  }
  if (urgent) tHeld = false;  // the wake-up sent now takes the held ones too
  SendWake();
}

void MainThreadWake::Urge() {
  if (!std::exchange(tHeld, false)) return;
  SendWake();
}

void MainThreadWake::SendWake() {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    wake = !woken_;
    woken_ = true;
  }
  if (wake) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }
}

void MainThreadWake::HoldOnThisThread() { ++tHolds; }

void MainThreadWake::ReleaseOnThisThread() {
  if (tHolds > 0 && --tHolds == 0 && std::exchange(tHeld, false)) Process().SendWake();
}

void MainThreadWake::Forget(MainThreadQueue* queue) {
  std::lock_guard lock(mutex_);
  std::erase(ready_, queue);
}

void MainThreadWake::RunReady() {
  uint64_t count = 0;
  [[maybe_unused]] ssize_t n = ::read(fd_, &count, sizeof count);
  {
    std::lock_guard lock(mutex_);
    woken_ = false;
  }
  // One queue at a time: work of one queue may end another (a sign that
  // stops), which then leaves the list before its turn.
  for (;;) {
    MainThreadQueue* queue = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (ready_.empty()) return;
      queue = ready_.front();
      ready_.pop_front();
    }
    queue->RunWaiting();
  }
}
