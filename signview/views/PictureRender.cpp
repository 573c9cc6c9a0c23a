/*
 * Draws LED pictures in the window's layout and maps between LEDs and pixels. RowTop is the single
 * formula for where a sign row starts, and RenderLedPicture, LedBlock and LedOfPixel all go
 * through it, so drawing and locating agree. ScalePicture enlarges a finished picture by turning
 * each pixel into a block.
 */
#include "PictureRender.h"

#include <algorithm>

namespace {
constexpr int kScale = 2;
// A row takes 2 × lines + 2 units below a 2-unit top margin, each unit kScale pixels. For 7 lines:
// row 0 starts at y 4, row 1 at 2 × (16 + 2) = 36, so the pitch is 32 pixels, of which 28 are LED
// lines and 4 are gray gap.
int RowTop(int lines, int row) { return kScale * ((2 * lines + 2) * row + 2); }
}  // namespace

ClientPicture RenderPicture(const EngineSnapshot& s, bool phaseA) {
  return RenderLedPicture(s.columns, s.lines, s.rows, phaseA ? s.ledsA : s.ledsB);
}

ClientPicture RenderLedPicture(int columns, int lines, int rows, std::span<const uint8_t> leds) {
  ClientPicture picture;
  // Bad geometry, or too few LED codes for it, returns the default-constructed picture without
  // drawing.
  if (columns <= 0 || lines <= 0 || rows <= 0 ||
      leds.size() < static_cast<std::size_t>(columns) * lines * rows)
    return picture;
  // Each column is 4 pixels, with 3 gray pixels at each side. The height adds 5 below the rows: 1
  // row of 7 lines gives 32 + 5 = 37.
  const int width = 2 * columns * kScale + 6;
  const int height = rows * (2 * lines + 2) * kScale + 5;
  picture.Resize(width, height, kWindowGray);
  for (int r = 0; r < rows; ++r) {
    for (int line = 0; line < lines; ++line) {
      const uint8_t* codes = leds.data() + (static_cast<std::size_t>(r) * lines + line) * columns;
      const std::size_t y0 = static_cast<std::size_t>(RowTop(lines, r) + 4 * line);
      uint32_t* top = picture.pixels.data() + y0 * width + 3;
      // The LED line's four pixel lines: two black, then two with the
      // colour in the right half of each LED's block.
      for (int c = 0; c < columns; ++c) {
        uint32_t* p = top + 4 * c;
        // Only the low two bits of a code choose the palette entry.
        const uint32_t lit = kPalette[codes[c] & 3];
        for (int dy = 0; dy < 4; ++dy) {
          uint32_t* q = p + static_cast<std::size_t>(dy) * width;
          // The block's two left pixel columns are always black; the two right ones are lit only
          // on the lower two pixel lines.
          q[0] = q[1] = kPalette[0];
          q[2] = q[3] = dy >= 2 ? lit : kPalette[0];
        }
      }
    }
  }
  return picture;
}

ClientPicture ScalePicture(const ClientPicture& picture, int factor) {
  // A factor of 1 or less returns a copy of the picture unchanged.
  if (factor <= 1) return picture;
  ClientPicture scaled;
  scaled.Resize(picture.width * factor, picture.height * factor, 0);
  for (int y = 0; y < picture.height; ++y) {
    const uint32_t* from = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
    uint32_t* to = scaled.pixels.data() + static_cast<std::size_t>(y) * factor * scaled.width;
    // Each source line is first widened into the first of its factor lines, then that line is
    // copied to the other factor − 1 lines.
    for (int x = 0; x < picture.width; ++x) std::fill_n(to + x * factor, factor, from[x]);
    for (int k = 1; k < factor; ++k)
      std::copy_n(to, scaled.width, to + static_cast<std::size_t>(k) * scaled.width);
  }
  return scaled;
}

PixelPosition LedPixel(const EngineSnapshot& s, int row, int line, int column) {
  const PixelPosition block = LedBlock(s.lines, row, line, column);
  // Offsetting by (2, 2) from the block's top-left lands in the lit 2 × 2 square.
  return {block.x + 2, block.y + 2};
}

PixelPosition LedBlock(int lines, int row, int line, int column) {
  return {3 + 4 * column, RowTop(lines, row) + 4 * line};
}

std::optional<LedPlace> LedOfPixel(int columns, int lines, int rows, int scale, int x, int y) {
  if (scale < 1 || x < 0 || y < 0 || lines <= 0) return std::nullopt;
  // This undoes the enlargement first, then removes the 3-pixel left margin.
  const int px = x / scale - 3;
  const int py = y / scale;
  if (px >= 4 * columns || px < 0) return std::nullopt;
  const int rowPitch = kScale * (2 * lines + 2);
  const int row = (py - RowTop(lines, 0)) / rowPitch;
  const int inRow = py - RowTop(lines, row);
  // Offsets of 4 × lines or more are the gray gap between rows. Pixels above row 0 are rejected
  // here, after the division, because truncation would put them in row 0.
  if (py < RowTop(lines, 0) || row >= rows || inRow >= 4 * lines) return std::nullopt;
  return LedPlace{row, inRow / 4, px / 4};
}
