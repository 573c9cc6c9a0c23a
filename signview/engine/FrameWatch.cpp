/*
 * Compares two flash phases with a copy kept from the last call, line by line and in two halves
 * per line, and records which slots' bit pairs changed on which lines. It also keeps, for each
 * line, whether the two phases differ there, and a running count of such lines. The first call, or
 * one with a different byte count, resets the copy, looks at every line and marks every slot
 * changed.
 */
#include "FrameWatch.h"

#include <algorithm>
#include <cstring>

#include "PackedBytes.h"

namespace {

// The bits that differ between seen and now anywhere in their count bytes,
// gathered into one byte; seen then holds now.
uint8_t TakeChange(uint8_t* seen, const uint8_t* now, std::size_t count) {
  uint64_t differ = 0;
  std::size_t i = 0;
  // Compares eight bytes at a time; the differing bits are folded into one byte further down,
  // since only which bit pairs differ matters.
  for (; i + 8 <= count; i += 8) differ |= packed::Load8(seen + i) ^ packed::Load8(now + i);
  uint8_t bits = 0;
  for (; i < count; ++i) bits |= seen[i] ^ now[i];
  for (int b = 0; b < 8; ++b) bits |= static_cast<uint8_t>(differ >> (8 * b));
  if (bits != 0) std::memcpy(seen, now, count);
  return bits;
}

constexpr int kSlotShift[4] = {0, 6, 4, 2};  // slots 1/5, 2/6, 3/7, 4/8

}  // namespace

bool FrameWatch::Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes) {
  // A last line past the end makes every line count.
  return Changed(phaseA, phaseB, bytes, 0, bytes / lineBytes_ + 1);
}

bool FrameWatch::Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes,
                         std::size_t firstLine, std::size_t lastLine) {
  const std::size_t lines = (bytes + lineBytes_ - 1) / lineBytes_;
  const bool firstLook = !valid_ || seen_.size() != 2 * bytes;
  if (firstLook) {
    seen_.assign(2 * bytes, 0);
    unequal_.assign(lines, 0);
    unequalLines_ = 0;
  }
  valid_ = true;
  changedSlots_ = kNoSlots;
  bool any = false;
  for (std::size_t line = 0; line < lines; ++line) {
    if (!firstLook && (line < firstLine || line > lastLine)) continue;
    const std::size_t from = line * lineBytes_, count = std::min(lineBytes_, bytes - from);
    // Lines from kMostLines - 1 on share the last bit of the set.
    const LineSet bit = LineSet{1} << std::min(line, kMostLines - 1);
    bool lineChanged = false;
    for (std::size_t half = 0; half < 2; ++half) {
      // The first half of a line feeds slots 1-4, the second slots 5-8, through index 4 × half +
      // s.
      const std::size_t at = from + std::min(half * (lineBytes_ / 2), count);
      const std::size_t n = half == 0 ? std::min(lineBytes_ / 2, count) : from + count - at;
      const uint8_t bits =
          static_cast<uint8_t>(TakeChange(seen_.data() + at, phaseA + at, n) |
                               TakeChange(seen_.data() + bytes + at, phaseB + at, n));
      for (int s = 0; s < 4; ++s)
        if ((bits >> kSlotShift[s] & 3) != 0) changedSlots_[4 * half + s] |= bit;
      lineChanged = lineChanged || bits != 0;
    }
    // Only a changed line can alter whether its phases differ, so the count is updated from the
    // old value.
    if (!firstLook && !lineChanged) continue;
    any = true;
    const uint8_t differ = std::memcmp(phaseA + from, phaseB + from, count) != 0 ? 1 : 0;
    unequalLines_ = unequalLines_ - unequal_[line] + differ;
    unequal_[line] = differ;
  }
  if (firstLook) changedSlots_ = kAllSlots;
  return firstLook || any;
}
