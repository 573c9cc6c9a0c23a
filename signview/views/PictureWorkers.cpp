#include "PictureWorkers.h"

#include <algorithm>
#include <utility>

#include <QThread>

PictureWorkers::PictureWorkers(int most, QObject* parent)
    : QObject(parent), most_(most > 0 ? most : std::max(1, QThread::idealThreadCount())) {
  pool_.setMaxThreadCount(most_);
}

PictureWorkers::~PictureWorkers() { pool_.waitForDone(); }

void PictureWorkers::Run(PictureWork work, std::function<void(HttpAnswer)> done) {
  if (running_ >= most_) {
    HttpAnswer busy{503, "text/plain", "busy making other pictures; try again shortly\n"};
    busy.retryAfterSeconds = 1;
    done(std::move(busy));
    return;
  }
  ++running_;
  // done goes back whole to this thread: nothing of it (the client's
  // reply) is left to be destroyed on the worker.
  pool_.start([this, work = std::move(work), done = std::move(done)]() mutable {
    HttpAnswer answer = work();
    work = nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, answer = std::move(answer), done = std::exchange(done, nullptr)]() mutable {
          --running_;
          done(std::move(answer));
        },
        Qt::QueuedConnection);
  });
}
