#pragma once
// Runs the work of the picture pages (PictureAnswers.h) on worker threads,
// so that making a picture or an animation never holds the thread that
// takes packets and shows ticks. At most as many pieces of work run at
// once as given (the cores, by default); one more is answered 503 with
// Retry-After at once. Each answer comes back on the thread that made the
// workers (the main thread) through a MainThreadQueue, so what crosses
// between the threads passes a mutex a race checker sees; the worker holds
// only its work, never the client's reply. Destroying the workers waits
// for the work that runs.
#include <cstdint>
#include <functional>
#include <map>
#include <thread>

#include "MainThreadQueue.h"
#include "PictureAnswers.h"

class PictureWorkers {
public:
  // most: how many at once; 0 or less: as many as there are cores.
  explicit PictureWorkers(int most = 0);
  ~PictureWorkers();
  PictureWorkers(const PictureWorkers&) = delete;
  PictureWorkers& operator=(const PictureWorkers&) = delete;

  // Runs work on a worker and hands its answer to done, later, on this
  // object's thread; or hands done a 503 at once when all are busy.
  void Run(PictureWork work, std::function<void(HttpAnswer)> done);

  // Work running now (or with its answer on the way back).
  int Running() const { return static_cast<int>(jobs_.size()); }
  int Most() const { return most_; }

private:
  struct Job {
    std::thread thread;
    std::function<void(HttpAnswer)> done;  // stays on this thread
  };
  void Finish(uint64_t id, HttpAnswer answer);

  int most_;
  uint64_t next_ = 0;
  std::map<uint64_t, Job> jobs_;
  MainThreadQueue answers_;
};
