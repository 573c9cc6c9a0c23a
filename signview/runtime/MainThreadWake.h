#pragma once
// The one wake-up of the main thread for every MainThreadQueue of the
// process: one eventfd, one socket notifier, however many signs (a wall's
// hundreds would otherwise hold two descriptors each). A queue that gets
// work says so once; the main thread then runs the waiting work of every
// queue that said so, one queue after the other.
#include <deque>
#include <memory>
#include <mutex>

class MainThreadQueue;
class QSocketNotifier;

class MainThreadWake {
public:
  // The process's, made on the main thread by the first queue and kept to
  // the end of the process.
  static MainThreadWake& Process();

  // Any thread, with queue's own lock held (so the queue cannot go away
  // meanwhile): queue has work for the main thread. While the calling
  // thread holds its wake-ups (and the work is not urgent: the thread will
  // wait for it), the main thread is woken when the hold ends.
  void Ready(MainThreadQueue* queue, bool urgent = false);
  // Any thread, with a queue's lock held: the calling thread is about to
  // wait for the main thread, so a wake-up it holds goes out now.
  void Urge();

  // The calling thread holds back the wake-ups its posts ask for until it
  // releases them, and then wakes the main thread once for all of them
  // (the live clock's thread over a batch of steps). Holds nest.
  static void HoldOnThisThread();
  static void ReleaseOnThisThread();
  // Main thread, as queue goes away: it is run no more.
  void Forget(MainThreadQueue* queue);

private:
  MainThreadWake();
  // Main thread, from the notifier: runs every ready queue's work.
  void RunReady();
  // Wakes the main thread unless a wake-up is on its way.
  void SendWake();

  std::mutex mutex_;
  std::deque<MainThreadQueue*> ready_;
  bool woken_ = false;  // a wake-up is on its way to the main thread
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};
