#pragma once
// A sign driven by hand, step by step, in the order the step scheduler
// documents: the engine's ticks run on the calling thread every 100 ms of
// a clock counted here, the moving-text thread's body runs on the calling
// thread too, and before the moving text goes on at a time, every engine
// tick due by then runs (at the same instant the engine goes first). The
// reference that the scheduler's runs are held against.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CivilTime.h"
#include "Moving/TNasun.h"
#include "TestPlatform.h"
#include "Tsiml.h"
#include "render/VirtualSign.h"

// The snapshots of the first `ticks` ticks of a sign set up as setup says
// that takes packet at 0.
inline std::vector<EngineSnapshot> HandDrivenTicks(const VirtualSignSetup& setup,
                                                   std::span<const uint8_t> packet, int ticks) {
  TestPlatform p;
  p.choices = setup.choices;
  p.parameters = setup.parameters;
  p.fontDirectories = setup.fontDirectories;
  auto e = std::make_shared<Tsiml>(p);
  std::vector<EngineSnapshot> shown;
  if (!e->Begin()) return shown;
  p.mailbox.Publish(packet);
  int64_t engineAt = 0;
  bool inTick = false;
  auto tick = [&] {
    inTick = true;
    p.clock = AddSeconds(setup.clockStart, engineAt / 1000);
    e->Tick();
    shown.push_back(e->Snapshot);
    inTick = false;
    engineAt += 100;
  };
  tick();
  if (p.startedThreads.empty()) {
    while (static_cast<int>(shown.size()) < ticks) tick();
    return shown;
  }
  auto moving = std::static_pointer_cast<TNasun>(p.startedThreads.at(0));
  int64_t movingAt = 0;  // started by the tick at 0
  p.onSleep = [&](int ms) {
    if (inTick) return;  // the engine's own 100 ms
    movingAt += ms;
    while (engineAt <= movingAt && static_cast<int>(shown.size()) < ticks) tick();
    if (static_cast<int>(shown.size()) >= ticks) moving->Terminate();
  };
  moving->Execute();
  e->TerminateMovingText();
  return shown;
}
