#pragma once
// The listening sockets of a thread's packet intakes, watched through one
// epoll descriptor and one socket notifier instead of a notifier each. The
// event loop polls every descriptor it watches on every wake-up: a wall of
// thousands of signs whose listeners each had a notifier of their own
// spent its main thread polling them, thousands of times a connection.
// Level-triggered: a listener with connections still waiting is reported
// again at the next wake-up, so its callback may take a batch at a time.
#include <functional>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

class ListenerPoll {
public:
  // The calling thread's, made on first use and kept to the end of the
  // process; its callbacks run on that thread's event loop.
  static ListenerPoll& ThisThread();
  ListenerPoll(const ListenerPoll&) = delete;
  ListenerPoll& operator=(const ListenerPoll&) = delete;

  // Calls ready on this thread whenever fd (a listening socket) has
  // connections waiting, until Unwatch(fd). False when it cannot be
  // watched (the system's reason in errno).
  bool Watch(int fd, std::function<void()> ready);
  // Stops watching fd; nothing when it is not watched. A callback may
  // unwatch its own or another descriptor.
  void Unwatch(int fd);
  bool Watching(int fd) const { return ready_.count(fd) != 0; }

private:
  ListenerPoll();
  // From the notifier: the callbacks of the descriptors that are ready.
  void RunReady();

  int epoll_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unordered_map<int, std::function<void()>> ready_;
};
