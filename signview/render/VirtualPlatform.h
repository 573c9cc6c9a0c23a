#pragma once
// The engine's platform on virtual time: hand-offs inline, the engine and
// its moving text stepped by a StepScheduler that the owner advances (no
// thread waits, so Sleep is never needed), and the sign's clock ($H, $N)
// running on from a start time with that scheduler's time.
#include <functional>
#include <memory>

#include "engine/InlinePlatform.h"
#include "engine/StepScheduler.h"

class VirtualPlatform : public InlinePlatform {
public:
  // scheduler must outlive the platform; clockStart is the sign's local
  // time at the scheduler's 0.
  VirtualPlatform(StepScheduler& scheduler, LocalDateTime clockStart);

  // Called at the end of every tick, with the time of the tick in the
  // scheduler's milliseconds.
  std::function<void(int64_t atMs, const EngineSnapshot&)> onTick;

  void TickFinished(const EngineSnapshot& snapshot) override;
  // The sign's clock: clockStart plus the whole seconds of the scheduler.
  LocalDateTime Now() override;
  // Queues the moving text on the scheduler, its first step due now; once
  // the scheduler has shut down, it is asked to stop and never runs.
  void StartThread(std::shared_ptr<Thread> thread) override;

private:
  StepScheduler& scheduler_;
  LocalDateTime clockStart_;
};
