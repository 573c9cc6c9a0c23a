#include "SignBodies.h"

#include <algorithm>

void SignBodies::Start(std::shared_ptr<Thread> body) {
  if (!body) return;
  {
    // Held while the clock takes the body, so StopAndJoinAll either finds
    // it queued or refuses it: never a body stepped after the sign's end.
    std::lock_guard lock(mutex_);
    std::erase_if(bodies_, [](const std::weak_ptr<Thread>& b) {
      const auto t = b.lock();
      return !t || t->Finished();
    });
    if (!closing_) {
      bodies_.push_back(body);
      clock_.Add(body, failureReport_);
      return;
    }
  }
  body->Terminate();
  body->finished_.store(true, std::memory_order_release);
}

void SignBodies::StopAndJoinAll() {
  std::vector<std::weak_ptr<Thread>> taken;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    taken.swap(bodies_);
  }
  for (auto& b : taken)
    if (const auto t = b.lock()) t->Terminate();
  for (auto& b : taken)
    if (const auto t = b.lock()) clock_.Finish(t);
}

std::size_t SignBodies::Running() {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(bodies_.begin(), bodies_.end(), [](const auto& b) {
    const auto t = b.lock();
    return t && !t->Finished();
  }));
}
