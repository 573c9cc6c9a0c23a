// Paint planes, flash phases and the picture of the simulation window.
//
// Each tick unpacks every slot of both flash phases into a plane: a 4-bit
// bottom-up bitmap of 2 × Columns by 2 × Lines pixels in which every LED is
// a 2 × 2 cell whose lower-right pixel has the LED's colour. The planes of
// the phase shown are stretched ×PixelScale into Picture, the whole client
// area, which is handed to the platform once per tick.
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "PackedBytes.h"
#include "Tsiml.h"

namespace {

// A slot's bit pairs within a frame byte: slots 1/5, 2/6, 3/7, 4/8 sit at
// these shifts.
constexpr int kSlotShift[4] = {0, 6, 4, 2};
constexpr int kFirstHalfBase = 479;   // slots 1-4 read from here downwards
constexpr int kSecondHalfBase = 959;  // slots 5-8
constexpr int kMaxShownRows = 8;      // one row per slot

// The planes can show a display whose rows fit a half pixel line (at most
// 480 columns, a multiple of 4 so that scan lines need no padding) and
// whose pixel lines lie inside a phase.
bool PaintableGeometry(int32_t columns, int lines) {
  return columns >= 4 && columns <= 480 && columns % 4 == 0 && lines >= 1 && lines <= 32;
}

// Sign rows that reach the window: at most one per slot.
int ShownRows(const Tsiml& e) {
  return PaintableGeometry(e.Columns, e.Lines) ? std::min<int>(e.Rows, kMaxShownRows) : 0;
}

// The window's client area: its rows of the display at PixelScale within
// margins; a display that cannot be painted gets a window of margins only.
std::pair<int, int> WindowSize(const Tsiml& e) {
  const bool paintable = PaintableGeometry(e.Columns, e.Lines);
  const int rows = ShownRows(e);
  const int columns = paintable ? e.Columns : 0;
  const int lines = paintable ? e.Lines : 0;
  return {2 * columns * e.PixelScale + 6, rows * (2 * lines + 2) * e.PixelScale + 5};
}

uint32_t ScreenColour(const BitmapInfo::RgbQuad& q) {
  return 0xFF000000u | uint32_t{q.rgbRed} << 16 | uint32_t{q.rgbGreen} << 8 | q.rgbBlue;
}

}  // namespace

void Tsiml::SetUpPlanes() {
  ReleasePlanes();  // a repeated set-up replaces the planes, never leaks them
  // New planes are empty: the next tick unpacks and paints whatever the
  // frames hold.
  frameWatch_.Forget();
  layoutMemo_.Forget();
  shown_ = false;
  PixelScale = 2;
  const bool paintable = PaintableGeometry(Columns, Lines);
  // Only a paintable geometry is sized: any other leaves no planes to describe.
  const int32_t width = paintable ? 2 * Columns : 0, height = paintable ? 2 * Lines : 0;

  Bmi = BitmapInfo{};
  Bmi.bmiHeader.biSize = 40;
  Bmi.bmiHeader.biWidth = width;
  Bmi.bmiHeader.biHeight = height;  // positive: bottom-up
  Bmi.bmiHeader.biPlanes = 1;
  Bmi.bmiHeader.biBitCount = 4;
  Bmi.bmiHeader.biCompression = 0;
  // Dark, red, green, yellow; entries 4-15 stay black and are never used.
  Bmi.bmiColors[1].rgbRed = 255;
  Bmi.bmiColors[2].rgbGreen = 255;
  Bmi.bmiColors[3].rgbRed = 255;
  Bmi.bmiColors[3].rgbGreen = 255;

  uint32_t palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = ScreenColour(Bmi.bmiColors[i]);
  Stretcher.Set(palette, PixelScale);

  auto unpainted = [this] {
    platform_.AppendLog(LogKind::kWarning, "The display of " + std::to_string(Columns) +
                                               " columns and " + std::to_string(Lines) +
                                               " lines cannot be painted; the window stays gray");
  };
  if (!paintable) {
    unpainted();
    return;
  }
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Only the planes of rows the window shows are ever read (and copied
  // into snapshots); the slots of the other rows are unpacked into one
  // plane they share, which nothing reads. A wall of small one-row signs
  // keeps 3 planes a sign instead of 16.
  const int shown = ShownRows(*this);
  uint8_t* unread = nullptr;
  for (int k = 0; k < kPlaneCount; ++k) {
    const bool read = k % 8 < shown;
    if (!read && unread != nullptr) {
      Planes[k] = unread;
      continue;
    }
    Planes[k] = new (std::nothrow) uint8_t[size]();  // zero-filled
    if (Planes[k] == nullptr) {
      // Without all sixteen planes nothing is painted; the engine still
      // takes packets and lays text out, and the window stays gray.
      ReleasePlanes();
      unpainted();
      return;
    }
    if (!read) unread = Planes[k];
  }
}

void Tsiml::SizeWindow() {
  const auto [width, height] = WindowSize(*this);
  platform_.SizeWindow(width, height);
  // The picture is made gray by the first painting that needs it: a sign
  // nobody looks at never paints (EnginePlatform::WantsPictures), and a
  // wall has thousands of them.
  Picture = ClientPicture{};
}

void Tsiml::UnpackPlanes() { UnpackPlaneSlots(FrameWatch::kAllSlots); }

namespace {
// Unpacks the bit pair at shift of the frame bytes frame, frame - 1, …
// (columns 0, 1, … of a half line) into plane bytes 0, 1, …: eight columns
// at a time, the bytes below and at frame - c with their order reversed.
void UnpackRun(const uint8_t* frame, uint8_t* plane, int columns, int shift) {
  int c = 0;
  for (; c + 8 <= columns; c += 8)
    packed::Store8(plane + c,
                   packed::ReverseBytes(packed::Load8(frame - c - 7)) >> shift & packed::kLowPairs);
  for (; c < columns; ++c) plane[c] = frame[-c] >> shift & 3;
}
}  // namespace

void Tsiml::UnpackPlaneSlots(const FrameWatch::SlotLines& changed) {
  if (Planes[0] == nullptr) return;  // planes are made all together or not at all
  const int columns = Columns, lines = Lines;
  const std::size_t scanLine = static_cast<std::size_t>(2 * columns);
  for (int line = 0; line < lines; ++line) {
    // Pixel line 0 is the top LED line: the last even scan line of the
    // bottom-up bitmap.
    const std::size_t d = scanLine * static_cast<std::size_t>(lines - 1 - line);
    // Plane k is slot k + 1 of phase A, plane 8 + k the same slot of phase B.
    for (int slot = 0; slot < 8; ++slot) {
      if (!FrameWatch::Has(changed[slot], static_cast<std::size_t>(line))) continue;
      ++Work.linesUnpacked;
      const int base = slot < 4 ? kFirstHalfBase : kSecondHalfBase;
      for (int phase = 0; phase < 2; ++phase)
        UnpackRun((phase == 0 ? FrameA : FrameB) + kFrameLineBytes * line + base,
                  Planes[8 * phase + slot] + d, columns, kSlotShift[slot % 4]);
    }
  }
}

void Tsiml::StepFlashPhase() {
  if (PhaseTicks >= PhaseLimit) {
    PhaseTicks = 0;
    if (FlashPhase == 1) {
      FlashPhase = 0;
      PhaseLimit = FlashOffTicks;
    } else {
      FlashPhase = 1;
      PhaseLimit = FlashOnTicks;
    }
  }
  // PhaseTicks goes up after the tick's sleep, in the main loop.
}

void Tsiml::PaintRows() {
  ++Work.pictures;
  if (Picture.pixels.empty()) {
    const auto [width, height] = WindowSize(*this);
    Picture.Resize(width, height, kWindowGray);
  }
  const int rows = Planes[0] != nullptr ? ShownRows(*this) : 0;
  for (int r = 0; r < rows; ++r) {
    PaintBits = FlashPhase == 1 ? Planes[r] : Planes[8 + r];
    const int y = PixelScale * ((2 * Lines + 2) * r + 2);
    Stretcher.Draw(PaintBits, Bmi.bmiHeader.biWidth, Bmi.bmiHeader.biHeight, Picture, 3, y);
  }
  // The platform gets the whole picture of this tick at once.
  platform_.Present(Picture);
}

void Tsiml::ReleasePlanes() {
  for (int k = 0; k < kPlaneCount; ++k) {
    // The planes of rows not shown share one: it is deleted once.
    bool shared = false;
    for (int j = 0; j < k; ++j) shared = shared || Planes[j] == Planes[k];
    if (!shared) delete[] Planes[k];
  }
  Planes.fill(nullptr);
  PaintBits = nullptr;
}
