#pragma once
// Runs the work of the picture pages (PictureAnswers.h) on worker threads,
// so that making a picture or an animation never holds the thread that
// takes packets and shows ticks. At most as many pieces of work run at
// once as given (the cores, by default); one more is answered 503 with
// Retry-After at once. Each answer comes back on the thread that owns the
// workers. Destroying them waits for the work that runs.
#include <functional>

#include <QObject>
#include <QThreadPool>

#include "PictureAnswers.h"

class PictureWorkers : public QObject {
  Q_OBJECT
public:
  // most: how many at once; 0 or less: as many as there are cores.
  explicit PictureWorkers(int most = 0, QObject* parent = nullptr);
  ~PictureWorkers() override;

  // Runs work on a worker and hands its answer to done, later, on this
  // object's thread; or hands done a 503 at once when all are busy.
  void Run(PictureWork work, std::function<void(HttpAnswer)> done);

  // Work running now (or with its answer on the way back).
  int Running() const { return running_; }
  int Most() const { return most_; }

private:
  QThreadPool pool_;
  int most_;
  int running_ = 0;
};
