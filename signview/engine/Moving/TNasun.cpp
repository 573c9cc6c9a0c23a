// The moving-text thread: feeds the glyph columns of its text one by one
// into the right end of a strip, which is written into its engine's frame
// buffers, from MoveColumn on, after a column step (on its own thread) or
// when the engine next reads the frames (on a clock).
//
// Strip line L is bytes 128 L .. 128 L + 127: a phase-A row (bytes 0-63)
// for FrameA and a phase-B row (bytes 64-127) for FrameB. A row holds
// Columns 2-bit colour codes in its first Q = Columns / 4 bytes: strip
// column p lies in byte p mod Q, bits 2 (p div Q) and 2 (p div Q) + 1, so
// each quarter of the row is one bit pair of the bytes 0..Q-1.
#include "TNasun.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "../PackedBytes.h"
#include "../StepTimes.h"
#include "../Tsiml.h"

namespace {

constexpr int kStripLines = 32;
constexpr int kStripLineBytes = 128;
constexpr int kPhaseRowBytes = 64;           // 256 columns of 2 bits
constexpr uint32_t kSlotColumns = 480;       // columns of one half pixel line
constexpr int kSlotShift[4] = {0, 6, 4, 2};  // slots 1/5, 2/6, 3/7, 4/8

// Moves every column of one phase row a place to the left and feeds code
// in as the rightmost column: the left quarter's first column drops out,
// and each quarter's first column moves to the end of the quarter before.
void FeedRow(uint8_t* row, uint32_t q, uint8_t code) {
  const uint8_t first = row[0];
  std::memmove(row, row + 1, q - 1);
  row[q - 1] = static_cast<uint8_t>((code & 3) << 6 | first >> 2);
}

// A step's paint is whole-row work on eight bytes at a time: a strip row
// laid out one code a byte in the order of the frame bytes it goes to, then
// merged into the slot's bit pair of those bytes.
using packed::Load8;
using packed::Store8;

// Lays the 4 q columns of a phase row (64 bytes, all read) out one code a
// byte: codes[j] is strip column 4 q - 1 - j, so codes[j] goes to the frame
// byte j places after that of the strip's last column. Eight columns of a
// quarter at a time, their order reversed; the ones past the quarter's end
// land where a later quarter, or the 8 bytes before codes[0], are written.
void RowCodes(const uint8_t* row, uint32_t q, uint8_t* codes) {
  for (uint32_t k = 0; k < 4; ++k) {
    uint8_t* first = codes + 4 * q - 1 - k * q;  // where column k q goes
    for (uint32_t i = 0; i < q; i += 8)
      Store8(first - i - 7, packed::ReverseBytes(Load8(row + i) >> (2 * k) & packed::kLowPairs));
  }
}

// Writes count codes into the bit pair at shift of the frame bytes from
// dst on, keeping the bits of keep.
void MergeCodes(uint8_t* dst, const uint8_t* codes, uint32_t count, int shift, uint8_t keep) {
  const uint64_t keep8 = packed::kEveryByte * keep;
  uint32_t j = 0;
  for (; j + 8 <= count; j += 8)
    Store8(dst + j, (Load8(dst + j) & keep8) | Load8(codes + j) << shift);
  for (; j < count; ++j) dst[j] = static_cast<uint8_t>((dst[j] & keep) | codes[j] << shift);
}

}  // namespace

TNasun::TNasun(std::shared_ptr<Tsiml> engine) : engine_(std::move(engine)) {}

uint32_t TNasun::Quarter() const {
  // A phase row holds at most 256 columns.
  return std::min<uint32_t>(Columns, 4 * kPhaseRowBytes) / 4;
}

void TNasun::Execute() {
  if (!engine_) return;
  for (int pause = Step(); pause != kStepEnded; pause = Step()) engine_->Platform().Sleep(pause);
}

int TNasun::Step() {
  if (!engine_ || Terminated()) return kStepEnded;
  if (started_ && NextColumnStep(false)) return Terminated() ? kStepEnded : kColumnStepMs;
  started_ = true;
  BeginPass();
  return kPassPauseMs;
}

void TNasun::RunPass() {
  BeginPass();
  while (NextColumnStep(true)) {
    if (Terminated()) return;
    // The pause between column steps is taken here, on this thread and
    // outside the frame lock, so neither the window nor the engine waits
    // for it.
    if (engine_) engine_->Platform().Sleep(kColumnStepMs);
  }
}

void TNasun::BeginPass() {
  glyph_ = 0;
  column_ = 0;
  glyphRead_ = false;
}

bool TNasun::NextColumnStep(bool paint) {
  const uint32_t length = std::min<uint32_t>(TextLength, sizeof Text);
  for (;;) {
    if (glyph_ >= length) return false;
    if (!glyphRead_) {
      RasterizeGlyph(Text[glyph_]);
      glyphRead_ = true;
      column_ = 0;
    }
    if (column_ < GlyphWidth) break;
    ++glyph_;
    glyphRead_ = false;
  }
  if (paint) {
    ShiftStrip(column_++);
    PaintStep();
    return true;
  }
  // The engine reads the strip when it paints it: the shift and the mark
  // that a paint is due happen under the lock it reads under.
  std::lock_guard lock(engine_->FrameLock);
  ShiftStrip(column_++);
  paintDue_ = true;
  return true;
}

bool TNasun::PaintDue() {
  if (!paintDue_) return false;
  paintDue_ = false;
  PaintStepLocked();
  return true;
}

void TNasun::ShiftStrip(uint32_t column) {
  const uint32_t q = Quarter();
  if (q == 0) return;
  const int lines = std::min<int>(Lines, kStripLines);
  for (int line = 0; line < lines; ++line) {
    // Cell lines below the font's height were never filled and feed 0.
    const uint8_t ink = line < kCellRows && column < kCellColumns ? Cell[line][column] & 3 : 0;
    // A flashing section shows only its paper in phase B.
    const uint8_t inB = Attr.Flash ? Attr.Paper & 3 : ink;
    uint8_t* row = Strip + kStripLineBytes * line;
    FeedRow(row, q, ink);
    FeedRow(row + kPhaseRowBytes, q, inB);
    if (Terminated()) return;
  }
}

void TNasun::PaintStep() {
  if (!engine_) return;
  std::lock_guard lock(engine_->FrameLock);
  PaintStepLocked();
}

TNasun::FrameArea TNasun::PaintArea() const {
  FrameArea area;
  if (Slot < 1 || Slot > 8 || MoveColumn >= kSlotColumns) return area;
  const int base = Slot <= 4 ? 479 : 959;
  // Strip columns that lie inside the slot's half line.
  const uint32_t columns = std::min<uint32_t>(4 * Quarter(), kSlotColumns - MoveColumn);
  // Pixel lines that are shown, lie in a phase and have a strip line.
  const int last = std::min<int>(
      {LastLine, Lines - 1, FirstLine + kStripLines - 1, kFrameSize / kFrameLineBytes - 1});
  if (columns == 0 || last < FirstLine) return area;
  area.empty = false;
  area.shift = kSlotShift[(Slot - 1) % 4];
  area.firstLine = FirstLine;
  area.lastLine = last;
  area.highByte = base - static_cast<int>(MoveColumn);
  area.lowByte = area.highByte - static_cast<int>(columns - 1);
  return area;
}

void TNasun::PaintStepLocked() {
  if (!engine_) return;
  const FrameArea area = PaintArea();
  if (area.empty) return;
  Tsiml& e = *engine_;
  const int shift = area.shift;
  const uint8_t keep = static_cast<uint8_t>(~(3 << shift));
  const uint32_t q = Quarter();
  const auto columns = static_cast<uint32_t>(area.highByte - area.lowByte + 1);
  const int last = area.lastLine;

  // Bottom line first. The top pixel line of the text line shows strip
  // line 0, whichever of the row's ranges (upper half, lower half, whole
  // row) the text line has.
  uint8_t room[8 + 4 * kPhaseRowBytes];
  uint8_t* codes = room + 8;
  for (int y = last; y >= FirstLine; --y) {
    if (Terminated()) return;
    const int s = y - FirstLine;
    for (int phase = 0; phase < 2; ++phase) {
      uint8_t* frame = phase == 0 ? e.FrameA : e.FrameB;
      RowCodes(Strip + kStripLineBytes * s + kPhaseRowBytes * phase, q, codes);
      // Column MoveColumn + p of the slot is byte line + base - MoveColumn - p:
      // strip columns columns - 1 .. 0 are bytes upwards from the lowest.
      uint8_t* lowest = frame + kFrameLineBytes * y + area.lowByte;
      MergeCodes(lowest, codes + 4 * q - columns, columns, shift, keep);
    }
  }
}

void TNasun::RasterizeGlyph(uint8_t code) {
  RasterizeGlyphInto(FontImage, sizeof FontImage, FontOffsets, Attr, code, Cell, GlyphWidth,
                     GlyphHeight);
}
