#pragma once
// A sign on virtual time without any thread, for a page in a browser (which
// has none) and for previews that step it from an event loop: the engine's
// ticks and its moving text's column steps run on the calling thread, in
// the order of --render's virtual clock.
//
// Time line (milliseconds): the engine begins and ticks at 0, then every
// 100 ms. A moving section started by the tick at T pauses 100 ms, then
// makes one glyph column step every 25 ms; after a pass's last step it
// pauses 25 + 100 ms before the next pass. At an instant where both are due
// the tick runs first, so each tick shows the column steps made before it.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "EngineSnapshot.h"
#include "InlinePlatform.h"
#include "OfflineSign.h"

class Tsiml;
class TNasun;

// What the sign is: the same as for --render's sign on its virtual clock.
using StepSignSetup = OfflineSignSetup;

class StepSign {
public:
  explicit StepSign(const StepSignSetup& setup);
  ~StepSign();
  StepSign(const StepSign&) = delete;
  StepSign& operator=(const StepSign&) = delete;

  // The virtual time now, in milliseconds.
  int64_t Now() const { return now_; }

  // Runs every tick and column step before ms; ms below Now() counts as
  // Now().
  void RunUntil(int64_t ms);

  // Puts packet into the mailbox now; the next tick takes it.
  void Deliver(std::span<const uint8_t> packet);

  // What the last tick showed (no columns before the first tick, or when
  // the display choices hold no number and the engine never began).
  const EngineSnapshot& Last() const { return last_; }

  // Whether the engine read a font file (after the first tick).
  bool FontRead() const;

  // The engine's log lines so far.
  std::vector<std::string> Log() { return platform_.Log(); }

private:
  class Platform;
  struct Moving;  // a moving section's place in its pass
  void TickEngine();
  void StepMoving(const std::shared_ptr<Moving>& moving);
  void Queue(int64_t at, std::shared_ptr<Moving> moving);

  std::unique_ptr<Platform> platformOwner_;
  InlinePlatform& platform_;
  std::shared_ptr<Tsiml> engine_;
  EngineSnapshot last_;
  int64_t now_ = 0;
  bool running_ = false;  // the engine began and was not ended
  uint64_t sequence_ = 0;
  // Who is due when, by (time, order of going to sleep); a null section
  // stands for the engine.
  std::map<std::pair<int64_t, uint64_t>, std::shared_ptr<Moving>> queue_;
};
