#pragma once
// The engine's platform on a virtual clock: hand-offs inline, Sleep and the
// moving-text threads on a VirtualClock that the owner advances, and the
// sign's clock ($H, $N) running on from a start time with that clock.
#include <functional>
#include <memory>

#include "InlinePlatform.h"
#include "VirtualClock.h"

class VirtualPlatform : public InlinePlatform {
public:
  // clock must outlive the platform; clockStart is the sign's local time
  // at the clock's 0.
  VirtualPlatform(VirtualClock& clock, LocalDateTime clockStart);

  // Called on the engine's thread at the end of every tick, with the time
  // of the tick in the clock's milliseconds.
  std::function<void(int64_t atMs, const EngineSnapshot&)> onTick;

  void Present(const ClientPicture&) override {}
  void TickFinished(const EngineSnapshot& snapshot) override;
  // The sign's clock: clockStart plus the whole seconds of the clock.
  LocalDateTime Now() override;
  void Sleep(int milliseconds) override { clock_.Sleep(milliseconds); }
  // Runs the thread on the clock; once the clock has shut down, the thread
  // is asked to stop and never runs.
  void StartThread(std::shared_ptr<Thread> thread) override;

private:
  VirtualClock& clock_;
  LocalDateTime clockStart_;
};
