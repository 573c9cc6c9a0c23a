#include "Glyphs.h"

namespace {

// Colour codes of a glyph's h pixel lines (1 or 2 bytes each, from lines)
// into columns 0 to w - 1 of cell. Its path depends on w and h alone, never
// on the font's bytes, so the fuzzers leave it out of their coverage tracing.
void FillGlyphCell(const uint8_t* lines, bool twoBytes, unsigned w, unsigned h,
                   const TextAttr& attr, GlyphCell& cell) {
  for (unsigned y = 0; y < h; ++y) {
    const unsigned pattern = twoBytes ? lines[2 * y] * 256u + lines[2 * y + 1] : lines[y] * 256u;
    for (unsigned x = 0; x < w; ++x) cell[y][x] = (pattern >> (15 - x)) & 1 ? attr.Ink : attr.Paper;
  }
}

}  // namespace

void RasterizeGlyphInto(const uint8_t* image, std::size_t imageSize, const uint32_t offsets[16],
                        const TextAttr& attr, uint8_t code, GlyphCell& cell, uint32_t& width,
                        uint8_t& height) {
  const std::size_t block = offsets[attr.Font & 15];
  width = 0;
  if (block + 22 > imageSize) {  // no width and height bytes: nothing to draw
    height = 0;
    return;
  }
  const unsigned wide = image[block + 20];
  unsigned h = image[block + 21];
  if (h > kCellRows) h = kCellRows;
  height = static_cast<uint8_t>(h);

  const std::size_t recordSize = wide <= 8 ? 1 + h : 1 + 2 * h;
  const std::size_t record = block + 23 + std::size_t{code} * recordSize;
  if (record + recordSize > imageSize) {  // record past the image
    height = 0;
    return;
  }

  unsigned w = image[record];
  if (w > kMaxGlyphWidth) w = kMaxGlyphWidth;
  FillGlyphCell(image + record + 1, wide > 8, w, h, attr, cell);
  width = w;
}

bool GlyphHasInk(const uint8_t* image, std::size_t imageSize, const uint32_t offsets[16],
                 uint8_t font, uint8_t code) {
  GlyphCell cell{};
  TextAttr attr;
  attr.Font = font;
  attr.Ink = 1;
  attr.Paper = 0;
  uint32_t width = 0;
  uint8_t height = 0;
  RasterizeGlyphInto(image, imageSize, offsets, attr, code, cell, width, height);
  for (unsigned y = 0; y < height; ++y)
    for (unsigned x = 0; x < width; ++x)
      if (cell[y][x] != 0) return true;
  return false;
}
