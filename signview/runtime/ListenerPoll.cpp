#include "ListenerPoll.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include <QSocketNotifier>

ListenerPoll& ListenerPoll::ThisThread() {
  // Never destroyed: intakes that outlive the thread's end (static ones in
  // tests, ended after main returns) still unwatch their ports.
  thread_local ListenerPoll* poll = new ListenerPoll;
  return *poll;
}

ListenerPoll::ListenerPoll() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) throw std::runtime_error("no epoll descriptor for the packet ports");
  notifier_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { RunReady(); });
}

bool ListenerPoll::Watch(int fd, std::function<void()> ready) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  ready_[fd] = std::move(ready);
  return true;
}

void ListenerPoll::Unwatch(int fd) {
  if (ready_.erase(fd) == 0) return;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void ListenerPoll::RunReady() {
  std::array<epoll_event, 64> events;
  const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 0);
  for (int i = 0; i < n; ++i) {
    // Looked up again for each: an earlier callback may have unwatched it.
    const auto it = ready_.find(events[static_cast<std::size_t>(i)].data.fd);
    if (it == ready_.end()) continue;
    const std::function<void()> ready = it->second;  // it may unwatch itself
    ready();
  }
}
