#include "FrameWatch.h"

#include <algorithm>
#include <cstring>

bool FrameWatch::Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes) {
  const std::size_t lines = (bytes + lineBytes_ - 1) / lineBytes_;
  const bool firstLook = !valid_ || seen_.size() != 2 * bytes;
  if (firstLook) {
    seen_.assign(2 * bytes, 0);
    unequal_.assign(lines, 0);
    unequalLines_ = 0;
  }
  valid_ = true;
  LineSet changed = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    const std::size_t from = line * lineBytes_, count = std::min(lineBytes_, bytes - from);
    uint8_t* seenA = seen_.data() + from;
    uint8_t* seenB = seen_.data() + bytes + from;
    if (!firstLook && std::memcmp(seenA, phaseA + from, count) == 0 &&
        std::memcmp(seenB, phaseB + from, count) == 0)
      continue;
    std::memcpy(seenA, phaseA + from, count);
    std::memcpy(seenB, phaseB + from, count);
    changed |= LineSet{1} << std::min(line, kMostLines - 1);
    const uint8_t differ = std::memcmp(phaseA + from, phaseB + from, count) != 0 ? 1 : 0;
    unequalLines_ = unequalLines_ - unequal_[line] + differ;
    unequal_[line] = differ;
  }
  changedLines_ = firstLook ? kAllLines : changed;
  return firstLook || changed != 0;
}
