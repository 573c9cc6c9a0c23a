#include "PictureWorkers.h"

#include <algorithm>
#include <utility>

PictureWorkers::PictureWorkers(int most)
    : most_(most > 0 ? most : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))) {}

PictureWorkers::~PictureWorkers() {
  // Every worker posts its answer before it ends; the answers not yet run
  // are dropped with the queue, and the replies with the jobs, here.
  for (auto& [id, job] : jobs_) job.thread.join();
}

void PictureWorkers::Run(PictureWork work, std::function<void(HttpResponse)> done) {
  if (Running() >= most_) {
    HttpResponse busy{503, "text/plain", "busy making other pictures; try again shortly\n", {}};
    busy.headers.emplace_back("Retry-After", "1");
    done(std::move(busy));
    return;
  }
  const uint64_t id = next_++;
  Job& job = jobs_[id];
  job.done = std::move(done);
  job.thread = std::thread([this, id, work = std::move(work)] {
    HttpResponse answer = work();
    answers_.Post(
        [this, id, answer = std::move(answer)]() mutable { Finish(id, std::move(answer)); });
  });
}

void PictureWorkers::Finish(uint64_t id, HttpResponse answer) {
  const auto found = jobs_.find(id);
  if (found == jobs_.end()) return;
  found->second.thread.join();  // it posted this as its last step
  auto done = std::move(found->second.done);
  jobs_.erase(found);
  done(std::move(answer));
}
