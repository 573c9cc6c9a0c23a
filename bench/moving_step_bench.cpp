// One column step of a moving section across a whole 240 x 20 row (both
// flash phases): the strip's shift, its paint into the slot's bit pair of
// the frame bytes, and both together as a thread that paints every step
// does. Beside them the per-pixel paint the row-wise one replaced, and the
// floor: moving the same frame bytes one place, as a one-column shift of
// packed rows must at least do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Moving/TNasun.h"
#include "TestPlatform.h"
#include "Tsiml.h"

namespace {

constexpr int kColumns = 240, kLines = 20;

struct Section {
  TestPlatform platform;
  std::shared_ptr<Tsiml> engine = std::make_shared<Tsiml>(platform);
  std::shared_ptr<TNasun> moving = std::make_shared<TNasun>(engine);

  Section() {
    engine->Columns = kColumns;
    engine->Lines = kLines;
    TNasun& t = *moving;
    t.Columns = kColumns;
    t.Lines = kLines;
    t.Slot = 2;  // a bit pair in the middle of the byte
    t.FirstLine = 0;
    t.LastLine = kLines - 1;
    t.MoveColumn = 0;
    for (int line = 0; line < kCellRows; ++line)
      for (int column = 0; column < kCellColumns; ++column)
        t.Cell[line][column] = static_cast<uint8_t>((line * 7 + column * 3) % 4);
    for (uint32_t column = 0; column < kColumns; ++column) t.ShiftStrip(column % kCellColumns);
  }
};

// 0: strip shift and paint (a thread's step), 1: the shift alone (a step on
// a clock), 2: the paint alone (once per tick on a clock).
void BM_ColumnStep(benchmark::State& state) {
  Section s;
  const int64_t kind = state.range(0);
  uint32_t column = 0;
  for (auto _ : state) {
    if (kind != 2) s.moving->ShiftStrip(column++ % kCellColumns);
    if (kind != 1) s.moving->PaintStep();
    benchmark::ClobberMemory();
  }
  state.SetLabel(kind == 0 ? "shift and paint" : kind == 1 ? "shift" : "paint");
}

// The paint as it was: a read-modify-write of every pixel of the strip with
// a shift that depends on its quarter.
void BM_PaintPerPixel(benchmark::State& state) {
  Section s;
  const TNasun& t = *s.moving;
  const uint32_t q = kColumns / 4;
  const int shift = 6;  // slot 2
  const auto keep = static_cast<uint8_t>(~(3 << shift));
  for (auto _ : state) {
    for (int y = kLines - 1; y >= 0; --y)
      for (int phase = 0; phase < 2; ++phase) {
        uint8_t* at = (phase == 0 ? s.engine->FrameA : s.engine->FrameB) + 960 * y + 479;
        const uint8_t* row = t.Strip + 128 * y + 64 * phase;
        for (uint32_t p = 0; p < 4 * q; ++p) {
          const uint8_t code = row[p % q] >> (2 * (p / q)) & 3;
          at[-static_cast<int32_t>(p)] =
              static_cast<uint8_t>((at[-static_cast<int32_t>(p)] & keep) | code << shift);
        }
      }
    benchmark::ClobberMemory();
  }
}

// The floor: every frame byte of the section moved one place, both phases.
void BM_ShiftFrameRows(benchmark::State& state) {
  Section s;
  for (auto _ : state) {
    for (int y = 0; y < kLines; ++y)
      for (uint8_t* frame : {s.engine->FrameA, s.engine->FrameB}) {
        uint8_t* lowest = frame + 960 * y + 479 - (kColumns - 1);
        std::memmove(lowest + 1, lowest, kColumns - 1);
      }
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_ColumnStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintPerPixel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShiftFrameRows)->Unit(benchmark::kMicrosecond);

}  // namespace
