/*
 * Connects the engine to a StepScheduler: each tick's end goes to onTick with the scheduler's
 * time, and moving text runs on that scheduler.
 */
#include "VirtualPlatform.h"

#include "CivilTime.h"
#include "engine/Thread.h"

VirtualPlatform::VirtualPlatform(StepScheduler& scheduler, LocalDateTime clockStart)
    : scheduler_(scheduler), clockStart_(clockStart) {}

void VirtualPlatform::TickFinished(const EngineSnapshot& snapshot) {
  if (onTick) onTick(scheduler_.Now(), snapshot);
}

// Only whole seconds count: at 1999 ms the sign shows clockStart plus 1 s.
LocalDateTime VirtualPlatform::Now() { return AddSeconds(clockStart_, scheduler_.Now() / 1000); }

void VirtualPlatform::StartThread(std::shared_ptr<Thread> thread) {
  scheduler_.Add(std::move(thread));
}
