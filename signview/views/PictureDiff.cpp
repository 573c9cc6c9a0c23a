/*
 * Compares two pictures pixel by pixel and maps each differing pixel to its LED through
 * LedOfPixel. The LEDs are collected in an ordered set, so each one counts once however many of
 * its pixels differ. That set, sorted by row, line and column, then fills the per-row line ranges
 * and frames each LED in the marked copy. DescribeDifference turns the result into one sentence.
 */
#include "PictureDiff.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "PictureRender.h"

namespace {
std::string Lines(int first, int last) {
  if (first == last) return "LED line " + std::to_string(first + 1);
  return "LED lines " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
}

// Frames the LED's block in the marked picture, leaving its lit square.
void Mark(ClientPicture& picture, const SignGeometry& sign, int row, int line, int column) {
  const PixelPosition block = LedBlock(sign.lines, row, line, column);
  const int s = sign.scale;
  for (int dy = 0; dy < 4 * s; ++dy)
    for (int dx = 0; dx < 4 * s; ++dx) {
      // Skips the block's lower-right quarter, the lit square, so its colour stays visible inside
      // the frame; at scale 2 the block is 8 × 8 and the 4 × 4 in its corner is kept.
      if (dx >= 2 * s && dy >= 2 * s) continue;
      const int x = block.x * s + dx, y = block.y * s + dy;
      // Clips to the picture, so an LED block at its edge does not write past the pixels.
      if (x < picture.width && y < picture.height)
        picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = kMarkColour;
    }
}
}  // namespace

std::optional<PictureDifference> DiffPictures(const ClientPicture& picture,
                                              const ClientPicture& expected,
                                              const SignGeometry& sign) {
  // Equal pixel vectors end the comparison at once, with no walk over the pixels.
  if (picture.pixels == expected.pixels) return std::nullopt;
  PictureDifference difference;
  std::set<std::tuple<int, int, int>> leds;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) == expected.At(x, y)) continue;
      const auto led = LedOfPixel(sign.columns, sign.lines, sign.rows, sign.scale, x, y);
      if (!led) {
        ++difference.otherPixels;
        continue;
      }
      leds.emplace(led->row, led->line, led->column);
    }
  difference.leds = static_cast<long>(leds.size());
  difference.marked = picture;
  for (const auto& [row, line, column] : leds) {
    // The first LED of a row seeds its range as line..line; later LEDs of that row widen it
    // through min and max.
    auto [place, fresh] = difference.rows.try_emplace(row, line, line);
    place->second.first = std::min(place->second.first, line);
    place->second.second = std::max(place->second.second, line);
    Mark(difference.marked, sign, row, line, column);
  }
  return difference;
}

std::string DescribeDifference(const PictureDifference& d) {
  std::string text = std::to_string(d.leds) + (d.leds == 1 ? " LED differs" : " LEDs differ");
  std::size_t n = 0;
  for (const auto& [row, lines] : d.rows) {
    // The separators are ", in " before the first row, " and " before the last, and ", " between:
    // three rows give ", in row 1 (…), row 2 (…) and row 3 (…)".
    text += n == 0 ? ", in " : n + 1 == d.rows.size() ? " and " : ", ";
    text += "row " + std::to_string(row + 1) + " (" + Lines(lines.first, lines.second) + ")";
    ++n;
  }
  if (d.otherPixels > 0)
    text += "; " + std::to_string(d.otherPixels) + " pixels outside the LEDs differ";
  return text;
}
