#pragma once
// What an engine's ticks have done beyond counting themselves, so that a
// sign whose picture stays the same can be seen to do nothing: counted on
// the engine's thread (read there, or once the engine has ended).
#include <cstdint>

struct TickWork {
  uint64_t passes = 0;         // layout passes run by ticks
  uint64_t linesUnpacked = 0;  // pixel lines of a slot unpacked into its planes
  uint64_t pictures = 0;       // window pictures painted
  uint64_t ledLines = 0;       // pixel lines of a row's LEDs copied into the snapshot
  uint64_t textCopies = 0;     // texts and variables copied into the snapshot
  uint64_t movingPaints = 0;   // moving-text strips painted into the frames

  uint64_t Total() const {
    return passes + linesUnpacked + pictures + ledLines + textCopies + movingPaints;
  }
};
