#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// A worker thread that is stopped cooperatively: Terminate() only sets a
// flag, and Execute() looks at Terminated() where it can stop safely.
// While it runs, the thread holds a shared_ptr to its own object, so the
// object lives exactly as long as someone refers to it or its thread runs.
class Thread : public std::enable_shared_from_this<Thread> {
public:
  virtual ~Thread() = default;

  // The thread body. An exception that leaves it ends the thread; its
  // registry reports it (SetFailureReport).
  virtual void Execute() = 0;

  // What the thread is, for the report of an exception that ended it.
  virtual std::string Name() const { return "A thread"; }

  // The same body cut at its pauses, for a StepScheduler that drives many
  // bodies from one clock: runs the work due now and returns the
  // milliseconds until the next step is due, or kStepEnded once the body
  // is over. Execute() is then the loop of steps with the platform's
  // pause between them. A body not cut into steps runs whole in one step.
  static constexpr int kStepEnded = -1;
  virtual int Step() {
    Execute();
    return kStepEnded;
  }
  // Of the steps due at the same instant, a lower rank runs first (an
  // engine's tick before its moving text's step).
  virtual int StepRank() const { return 0; }
  // Whether this body's steps change nothing that anyone reads before the
  // next step of a body that does not wait (a moving text's column steps
  // before its engine's tick): a real clock then wakes for the others only
  // and runs these, in their order, when it wakes.
  virtual bool WaitsForTick() const { return false; }

  void Terminate() { terminated_.store(true, std::memory_order_release); }
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

  // True once Execute has returned (or the thread was never run).
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

private:
  friend class ThreadRegistry;
  friend class StepScheduler;
  friend class SignBodies;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
};

// Starts threads and joins them. Each sign has a registry of its own for its
// engine and moving-text threads: at the sign's end StopAndJoinAll() asks
// every thread still running to stop and waits for all of them, so no
// thread outlives the objects it uses.
class ThreadRegistry {
public:
  ThreadRegistry() = default;
  ThreadRegistry(const ThreadRegistry&) = delete;
  ThreadRegistry& operator=(const ThreadRegistry&) = delete;
  ~ThreadRegistry() { StopAndJoinAll(); }

  // Called on the ending thread, before it counts as finished, with one
  // line naming the thread and the exception that ended it. Set it before
  // the first Start; whatever it uses must outlive the threads' join.
  void SetFailureReport(std::function<void(const std::string&)> report) {
    failureReport_ = std::move(report);
  }

  // Runs thread->Execute() on a new OS thread. After StopAndJoinAll has
  // begun, the thread is not started; it is marked terminated and finished.
  void Start(std::shared_ptr<Thread> thread);

  // Asks every started thread to stop, then joins each one. Threads that
  // start others while this runs are joined too.
  void StopAndJoinAll();

  // Number of started threads whose Execute has not returned yet.
  std::size_t Running();

private:
  struct Entry {
    std::thread os;
    std::weak_ptr<Thread> object;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void ReapLocked();

  std::mutex mutex_;
  std::list<Entry> entries_;
  bool closing_ = false;
  std::function<void(const std::string&)> failureReport_;
};
