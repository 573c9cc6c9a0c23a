#pragma once
// A sign with no window, no port and no real waiting: the engine and its
// moving text run on a virtual clock, packets are put into the mailbox at
// given times, and every tick's snapshot goes to a handler. The same
// packets at the same times give the same ticks, on every machine and at
// any speed.
//
// Time line (milliseconds of the virtual clock): the engine starts at 0 and
// ticks at 0, 100, 200, … A packet delivered at time t lies in the mailbox
// before anything else runs at t, so the tick at t takes it when t is a
// multiple of 100, and the next tick otherwise.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "EngineSnapshot.h"
#include "VirtualPlatform.h"
#include "engine/StepScheduler.h"
#include "engine/StepTimes.h"

class Tsiml;

// The time of the first tick at or after ms.
int64_t TickAtOrAfter(int64_t ms);

struct VirtualSignSetup {
  DisplayChoices choices;
  DeviceParameters parameters;
  LocalDateTime clockStart;                  // the sign's local time at 0
  std::vector<std::string> fontDirectories;  // searched in order
};

class VirtualSign {
public:
  // Called at the end of each tick, on the thread that runs the sign: the
  // tick's time and what it showed.
  using TickHandler = std::function<void(int64_t atMs, const EngineSnapshot& snapshot)>;

  // Starts the engine at time 0 (it has not ticked yet). The engine ends at
  // once, without a tick, when a display choice holds no number.
  VirtualSign(const VirtualSignSetup& setup, TickHandler onTick);
  // Stops the engine and its moving text.
  ~VirtualSign();

  // The virtual time now, in milliseconds.
  int64_t Now() const { return scheduler_.Now(); }

  // Runs every tick before atMs, then puts packet into the mailbox (where
  // the most recent packet wins, as on the sign). atMs below Now() counts
  // as Now().
  void Deliver(int64_t atMs, std::span<const uint8_t> packet);

  // Runs every tick (and every moving-text step) before ms.
  void RunUntil(int64_t ms);

  // How many ticks after the current one the picture takes to come round
  // again: the flash cycle (FlashOn + FlashOff ticks, each at least 1) when
  // something flashes, the moving section's cycle when one runs (one pass
  // is a 100 ms pause and 25 ms per glyph column; in ticks, the smallest
  // whole number of passes that is a whole number of ticks), both whole
  // (their least common multiple), or, when that exceeds kLongestCycle
  // ticks, the longer of the two. 1 when nothing moves or flashes.
  // Call between runs, after at least one tick.
  int64_t CycleTicks() const;
  static constexpr int64_t kLongestCycle = 600;

  // Whether the engine read a font file when it started (after the first
  // tick). Call between runs.
  bool FontRead() const;

  // The engine's log lines so far.
  std::vector<std::string> Log() { return platform_.Log(); }
  // Called with each log line as the engine appends it.
  void OnLog(std::function<void(const std::string&)> handler) {
    platform_.onLog = std::move(handler);
  }

  // Asks the engine and its moving text to stop and ends them; the clock
  // then stops. Runs once.
  void Stop();

private:
  StepScheduler scheduler_;
  VirtualPlatform platform_;
  std::shared_ptr<Tsiml> engine_;
  EngineSnapshot last_;
  bool stopped_ = false;
};
