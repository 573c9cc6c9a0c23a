// The frame buffer: two flash phases of 2-bit colour codes, four slots
// sharing every byte, columns running from right to left.
#include <algorithm>
#include <cstring>

#include "Tsiml.h"

namespace {
struct SlotLayout {
  int32_t base;
  uint8_t shift;
  uint8_t mask;
};
// Slots 1-8; the bit pairs of a byte belong to slots 1, 4, 3, 2 from the
// least significant pair up.
constexpr SlotLayout kSlots[8] = {
    {479, 0, 0xFC}, {479, 6, 0x3F}, {479, 4, 0xCF}, {479, 2, 0xF3},
    {959, 0, 0xFC}, {959, 6, 0x3F}, {959, 4, 0xCF}, {959, 2, 0xF3},
};

// Whether frame bytes lo .. hi (of the whole phase) in the current slot's
// bit pair meet the running moving section's area.
bool MeetsMovingArea(const Tsiml& e, int64_t lo, int64_t hi) {
  const auto& a = e.MovingArea;
  const int64_t lineBytes = kFrameLineBytes;
  for (int64_t q = std::max<int64_t>(lo / lineBytes, a.firstLine);
       q <= std::min<int64_t>(hi / lineBytes, a.lastLine); ++q)
    if (lo <= lineBytes * q + a.highByte && lineBytes * q + a.lowByte <= hi) return true;
  return false;
}

// Runs line(first, cellRow, from, to) for each pixel line of the glyph box
// (pixel lines FirstLine..LastLine, GlyphWidth columns from the Cursor on):
// box columns from .. to - 1 of the line lie at frame bytes first,
// first - 1, … (columns run from right to left). Columns whose byte would
// lie outside a phase are left out, so no byte outside it is ever touched.
template <typename Line>
void ForEachBoxLine(Tsiml& e, Line line) {
  const int32_t c0 = e.Cursor;
  if (e.FirstLine > e.LastLine) return;
  // A box never spans more than one pixel line of bytes.
  const int64_t width = e.GlyphWidth < kFrameLineBytes ? e.GlyphWidth : kFrameLineBytes;
  // Only a box in the bit pair of a running section's slot can meet its area.
  const bool guarded =
      !e.MovingArea.empty && !e.PassTouchedMoving && e.SlotShift == e.MovingArea.shift;
  for (int p = e.FirstLine; p <= e.LastLine; ++p) {
    // Box column k lies at byte start - k, inside the phase for
    // start - kFrameSize < k <= start.
    const int64_t start = int64_t{c0} + int64_t{kFrameLineBytes} * p;
    const int64_t from = start - kFrameSize + 1 > 0 ? start - kFrameSize + 1 : 0;
    const int64_t to = start + 1 < width ? start + 1 : width;
    if (from < to) {
      if (guarded && MeetsMovingArea(e, start - to + 1, start - from)) e.PassTouchedMoving = true;
      line(static_cast<int32_t>(start - from), p - e.FirstLine, static_cast<uint32_t>(from),
           static_cast<uint32_t>(to));
    }
  }
  e.Cursor = c0 - static_cast<int32_t>(e.GlyphWidth);
}
}  // namespace

void Tsiml::SelectSlot(uint8_t slot) {
  if (slot < 1 || slot > 8) return;
  const SlotLayout& s = kSlots[slot - 1];
  Cursor = s.base;
  SlotMask = s.mask;
  SlotShift = s.shift;
}

// The plotters copy what they read of the engine into locals first: every
// byte written to the frame could otherwise alias them, and the compiler
// would read them again for every pixel.
void Tsiml::PlotGlyph() {
  const uint8_t mask = SlotMask, shift = SlotShift;
  const bool flash = Attr.Flash != 0;
  ForEachBoxLine(*this, [this, mask, shift, flash](int32_t n, int r, uint32_t from, uint32_t to) {
    const uint8_t* cell = r < kCellRows ? Cell[r] : nullptr;
    for (uint32_t k = from; k < to; ++k, --n) {
      const uint8_t code = (cell != nullptr && k < kCellColumns) ? cell[k] & 3 : 0;
      const auto v = static_cast<uint8_t>(code << shift);
      FrameA[n] = static_cast<uint8_t>((FrameA[n] & mask) | v);
      FrameB[n] = static_cast<uint8_t>((FrameB[n] & mask) | (flash ? 0 : v));
    }
  });
}

void Tsiml::PlotBar() {
  const uint8_t mask = SlotMask;
  const auto v = static_cast<uint8_t>((Attr.Ink & 3) << SlotShift);
  const bool flash = Attr.Flash != 0;
  ForEachBoxLine(*this, [this, mask, v, flash](int32_t n, int, uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k, --n) {
      FrameA[n] = static_cast<uint8_t>((FrameA[n] & mask) | v);
      FrameB[n] = static_cast<uint8_t>((FrameB[n] & mask) | (flash ? 0 : v));
    }
  });
}

void Tsiml::BlankGlyph() {
  const uint8_t mask = SlotMask;
  ForEachBoxLine(*this, [this, mask](int32_t n, int, uint32_t from, uint32_t to) {
    for (uint32_t k = from; k < to; ++k, --n) {
      FrameA[n] &= mask;
      FrameB[n] &= mask;
    }
  });
}

void Tsiml::SkipColumns() {
  if (FirstLine > LastLine) return;
  Cursor -= static_cast<int32_t>(GlyphWidth);
}

void Tsiml::ClearFrames() {
  std::memset(FrameA, 0, sizeof FrameA);
  std::memset(FrameB, 0, sizeof FrameB);
}
