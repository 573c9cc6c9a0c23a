#pragma once
// Functions that any thread posts and the main thread runs, in order, from
// its event loop. Workers wake the loop through the process's one eventfd
// (MainThreadWake), so everything the threads share passes through this
// queue's own mutex and the wake's, where a race checker can see it.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class MainThreadWake;

class MainThreadQueue {
public:
  // Made on the main thread, which runs the functions.
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread: queues fn. False, and fn is dropped, after Close(). urgent:
  // the caller waits for fn, so the main thread is woken now even while
  // the calling thread holds its wake-ups (MainThreadWake).
  bool Post(std::function<void()> fn, bool urgent = false);
  // Any thread: drops what waits and refuses later posts.
  void Close();
  // Main thread: runs what waits now (the event loop does this by itself,
  // through the wake).
  void RunWaiting();

private:
  std::mutex mutex_;
  std::deque<std::function<void()>> waiting_;
  bool closed_ = false;
  bool woken_ = false;  // this queue is on the wake's list
  MainThreadWake& wake_;
};
