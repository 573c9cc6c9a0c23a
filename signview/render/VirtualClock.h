#pragma once
// A clock that moves only when its owner moves it, for running threads that
// pause (the engine's 100 ms sleep, the moving text's 25 ms and 100 ms
// pauses) without real waiting and in the same order on every machine.
//
// Threads are real threads, started through Spawn, and they take turns:
// exactly one of them, or the owner, runs at any moment. A thread runs until
// it calls Sleep, which puts it in the queue at its wake time and gives the
// turn back to the owner. The owner's AdvanceTo(t) then hands the turn to
// the queued threads one after the other, earliest wake time first, and at
// the same wake time in the order in which they went to sleep, moving the
// clock to each one's wake time, until none is due before t. A thread
// spawned while another runs gets its first turn at the time of the spawn,
// after every thread already queued for that time.
//
// Consequences for the sign: the engine, which sleeps 100 ms at the end of
// a tick, and a moving section, which pauses 25 ms after each column step,
// both come due at every multiple of 100 ms of a common start; the engine
// went to sleep first, so its tick always runs before the moving step of
// the same instant, and each tick shows the column steps made before it.
//
// Work takes no time on this clock: a tick is at exactly 100 ms after the
// one before. Wake times are in whole milliseconds from the clock's start.
// A thread that gives up its turn hands it straight to the next one due (or
// keeps it, when that is itself), so the owner's thread only wakes when
// nothing more is due before its target.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

class VirtualClock {
public:
  VirtualClock() = default;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
  // Shuts down and joins every thread.
  ~VirtualClock();

  // Milliseconds since the clock started. Any thread.
  int64_t Now() const;

  // Starts body on a new thread, which waits for its first turn (see
  // above). The owner or a thread whose turn it is. Returns false, running
  // nothing, once Shutdown has begun.
  bool Spawn(std::function<void()> body);

  // A spawned thread: gives up its turn and returns when its turn comes
  // again at Now() + milliseconds (at once after Shutdown). The owner: moves
  // the clock on by milliseconds with AdvanceTo, so the other threads run
  // meanwhile. Negative pauses count as 0.
  void Sleep(int milliseconds);

  // The owner: runs every queued thread whose wake time is before
  // milliseconds, in the order above, then sets the clock to milliseconds
  // (it never goes back). Returns when every thread sleeps until then or
  // later, or has ended.
  void AdvanceTo(int64_t milliseconds);

  // Number of spawned threads that have not ended. Any thread.
  std::size_t Running() const;

  // The owner: ends the virtual time. Every sleeping and later Sleep returns
  // at once, every thread then runs freely, and this waits until all of
  // them have ended; threads must therefore have been asked to stop.
  void Shutdown();

private:
  struct Worker {
    std::thread os;
    bool done = false;
  };
  void WorkerBody(uint64_t id, const std::function<void()>& body);
  // Gives the turn to the next thread due before the owner's target, else
  // back to the owner.
  void PassTurnLocked();
  void ReapLocked();

  mutable std::mutex mutex_;
  std::condition_variable turnChanged_;
  int64_t now_ = 0;
  uint64_t nextSequence_ = 0;
  uint64_t nextId_ = 1;
  uint64_t turn_ = 0;       // id of the thread whose turn it is; 0: the owner's
  bool advancing_ = false;  // the owner waits in AdvanceTo …
  int64_t target_ = 0;      // … for every thread due before this
  bool shutdown_ = false;
  // Queued threads by (wake time, order of going to sleep).
  std::map<std::pair<int64_t, uint64_t>, uint64_t> queue_;
  std::map<uint64_t, Worker> workers_;
};
