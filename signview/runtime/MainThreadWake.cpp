#include "MainThreadWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include <QSocketNotifier>

#include "MainThreadQueue.h"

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
}

void MainThreadWake::Ready(MainThreadQueue* queue) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(queue);
    wake = !woken_;
    woken_ = true;
  }
  if (wake) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
  }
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
