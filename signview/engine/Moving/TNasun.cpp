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

// Writes strip columns from .. to - 1 of one quarter (the 2-bit codes at
// bit 2 x quarter of row[0], row[1], …) into the slot's bit pair of the
// frame bytes at[-from], at[-from - 1], …. Its path depends on the counts
// alone, so the fuzzers leave it out of their coverage tracing.
void PaintStripRun(uint8_t* at, const uint8_t* row, uint32_t from, uint32_t to, uint32_t quarter,
                   int shift, uint8_t keep) {
  for (uint32_t p = from; p < to; ++p) {
    const uint8_t code = row[p - from] >> (2 * quarter) & 3;
    at[-static_cast<int32_t>(p)] =
        static_cast<uint8_t>((at[-static_cast<int32_t>(p)] & keep) | code << shift);
  }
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

void TNasun::PaintDue() {
  if (!paintDue_) return;
  paintDue_ = false;
  PaintStepLocked();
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

void TNasun::PaintStepLocked() {
  if (!engine_ || Slot < 1 || Slot > 8 || MoveColumn >= kSlotColumns) return;
  Tsiml& e = *engine_;
  const int base = Slot <= 4 ? 479 : 959;
  const int shift = kSlotShift[(Slot - 1) % 4];
  const uint8_t keep = static_cast<uint8_t>(~(3 << shift));
  const uint32_t q = Quarter();
  // Strip columns that lie inside the slot's half line.
  const uint32_t columns = std::min<uint32_t>(4 * q, kSlotColumns - MoveColumn);
  // Pixel lines that are shown, lie in a phase and have a strip line.
  const int last = std::min<int>(
      {LastLine, Lines - 1, FirstLine + kStripLines - 1, kFrameSize / kFrameLineBytes - 1});

  // Bottom line first. The top pixel line of the text line shows strip
  // line 0, whichever of the row's ranges (upper half, lower half, whole
  // row) the text line has.
  for (int y = last; y >= FirstLine; --y) {
    if (Terminated()) return;
    const int s = y - FirstLine;
    for (int phase = 0; phase < 2; ++phase) {
      uint8_t* frame = phase == 0 ? e.FrameA : e.FrameB;
      const uint8_t* row = Strip + kStripLineBytes * s + kPhaseRowBytes * phase;
      // Column MoveColumn + p of the slot is byte line + base - MoveColumn - p.
      uint8_t* at = frame + kFrameLineBytes * y + base - MoveColumn;
      for (uint32_t quarter = 0; quarter < 4; ++quarter) {
        if (Terminated()) return;
        const uint32_t from = quarter * q;
        PaintStripRun(at, row, from, std::min(from + q, columns), quarter, shift, keep);
      }
    }
  }
}

void TNasun::RasterizeGlyph(uint8_t code) {
  RasterizeGlyphInto(FontImage, sizeof FontImage, FontOffsets, Attr, code, Cell, GlyphWidth,
                     GlyphHeight);
}
