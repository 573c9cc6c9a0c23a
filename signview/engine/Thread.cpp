#include "Thread.h"

#include <exception>
#include <optional>

void ThreadRegistry::Start(std::shared_ptr<Thread> thread) {
  std::lock_guard lock(mutex_);
  ReapLocked();
  if (closing_) {
    thread->Terminate();
    thread->finished_.store(true, std::memory_order_release);
    return;
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  Entry entry;
  entry.object = thread;
  entry.done = done;
  entry.os = std::thread([self = std::move(thread), done, report = failureReport_]() mutable {
    // The thread ends either way (a sign's engine then stops where it
    // was); the report says why, or the sign would freeze without a word.
    std::optional<std::string> failure;
    try {
      self->Execute();
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "an exception of unknown type";
    }
    if (failure && report) {
      try {
        report(self->Name() + " stopped on an error: " + *failure);
      } catch (...) {
        // Nothing more can be said; the thread still ends in order.
      }
    }
    self->finished_.store(true, std::memory_order_release);
    self.reset();  // the object may be freed here, on its own thread
    done->store(true, std::memory_order_release);
  });
  entries_.push_back(std::move(entry));
}

void ThreadRegistry::ReapLocked() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->done->load(std::memory_order_acquire)) {
      it->os.join();
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void ThreadRegistry::StopAndJoinAll() {
  for (;;) {
    std::list<Entry> taken;
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
      taken.swap(entries_);
    }
    if (taken.empty()) return;
    for (auto& e : taken)
      if (auto t = e.object.lock()) t->Terminate();
    for (auto& e : taken) e.os.join();
  }
}

std::size_t ThreadRegistry::Running() {
  std::lock_guard lock(mutex_);
  ReapLocked();
  return entries_.size();
}
