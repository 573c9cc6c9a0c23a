#pragma once
// What the last layout pass of a tick read, so that the next tick can tell
// whether a pass now would write into the frames exactly what that one
// wrote. A pass is a function of the text, the variables, whether a moving
// section runs, the clock readings of its time and date codes and the
// engine's fixed set-up (geometry, colour, fonts); it writes the same
// fields of the same frame bytes whatever they hold, so a second pass over
// frames that nobody changed since the first leaves them as they are, and
// so does one over frames that only a moving section changed, in an area
// the pass does not write.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "EnginePlatform.h"

class LayoutMemo {
public:
  // A pass begins: it has read no clock yet.
  void BeginPass();
  // The pass read the clock for kind (0: the time, 1: the date) at now.
  void ClockRead(int kind, const LocalDateTime& now);
  // The pass has ended on these inputs; section names the moving section
  // that runs after it (0: none), and touchedSection whether the pass wrote
  // into that section's area (then no later pass repeats it).
  void EndPass(std::span<const uint8_t> text, std::span<const uint8_t> variables, uint64_t section,
               bool touchedSection);

  // Whether a pass now would read what the last ended pass read: the same
  // text and variables, the same moving section (or none) as after it, and
  // the clock (asked through now, only when the pass read it) showing what
  // that pass showed. False before the first pass and after Forget.
  bool Repeats(std::span<const uint8_t> text, std::span<const uint8_t> variables, uint64_t section,
               const std::function<LocalDateTime()>& now) const;

  void Forget() { valid_ = false; }

private:
  static constexpr std::size_t kTextBytes = 1024;
  static constexpr std::size_t kVariableBytes = 200;

  bool valid_ = false;
  uint64_t section_ = 0;
  uint8_t text_[kTextBytes]{};
  uint8_t variables_[kVariableBytes]{};
  // The clock as the pass read it: which parts it read, and whether all
  // its readings agreed (a pass that read 12:00:00 and then 12:00:01
  // shows both, which no later pass repeats).
  bool readTime_ = false, readDate_ = false, clockSteady_ = true;
  LocalDateTime clock_{};
};
