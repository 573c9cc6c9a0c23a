#pragma once
// An engine platform for tests: hand-offs run inline on the calling thread
// (as the product's InlinePlatform runs them), the clock stands still until
// the test moves it, and Sleep only counts and calls a hook, so ticks run
// with no real waiting and worker threads are run by hand.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CivilTime.h"
#include "Thread.h"
#include "engine/InlinePlatform.h"

class TestPlatform : public InlinePlatform {
public:
  LocalDateTime clock{2026, 12, 11, 9, 5, 7};

  // Called from Sleep with the pause asked for.
  std::function<void(int)> onSleep;
  // Threads the engine asked to start; tests run them by hand.
  std::vector<std::shared_ptr<Thread>> startedThreads;

  ClientPicture lastPicture;
  int presented = 0;
  int slept = 0;  // milliseconds slept in all
  // What WantsPictures answers, and a picture asked for once by the next
  // TakePictureRequest.
  bool wantsPictures = true;
  bool pictureRequested = false;

  void Present(const ClientPicture& picture) override {
    lastPicture = picture;
    ++presented;
  }
  bool WantsPictures() override { return wantsPictures; }
  bool TakePictureRequest() override { return std::exchange(pictureRequested, false); }
  LocalDateTime Now() override { return clock; }
  void Sleep(int milliseconds) override {
    slept += milliseconds;
    if (onSleep) onSleep(milliseconds);
  }
  void StartThread(std::shared_ptr<Thread> thread) override {
    startedThreads.push_back(std::move(thread));
  }

  // Moves the clock on by whole seconds.
  void AdvanceSeconds(int seconds) { clock = AddSeconds(clock, seconds); }
};
