#include "VirtualPlatform.h"

#include "CivilTime.h"
#include "Thread.h"

VirtualPlatform::VirtualPlatform(VirtualClock& clock, LocalDateTime clockStart)
    : clock_(clock), clockStart_(clockStart) {}

void VirtualPlatform::TickFinished(const EngineSnapshot& snapshot) {
  if (onTick) onTick(clock_.Now(), snapshot);
}

LocalDateTime VirtualPlatform::Now() {
  const int64_t ms = clock_.Now();
  return AddSeconds(clockStart_, ms / 1000);
}

void VirtualPlatform::StartThread(std::shared_ptr<Thread> thread) {
  if (!clock_.Spawn([thread] { thread->Execute(); })) thread->Terminate();
}
