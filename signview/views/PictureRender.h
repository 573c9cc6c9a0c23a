#pragma once
// Pictures of the sign made from a tick's snapshot, laid out exactly as
// the simulation window shows them: gray background, row r at x 3 and
// y 2 x ((2 x Lines + 2) x r + 2), every LED a 4 x 4 block whose lower-right
// 2 x 2 square has the LED's colour and whose other pixels are black.
#include <cstdint>
#include <optional>
#include <span>

#include "ClientPicture.h"
#include "EngineSnapshot.h"

// The window's picture of one flash phase (phaseA true: every lit pixel;
// false: flashing pixels dark).
ClientPicture RenderPicture(const EngineSnapshot& snapshot, bool phaseA);

// The window's picture of a sign of columns × lines × rows LEDs whose
// colour codes (0-3) are leds, row by row from the top as a snapshot holds
// them: index (row × lines + line) × columns + column. An empty picture
// when the geometry is empty or leds is too short for it.
ClientPicture RenderLedPicture(int columns, int lines, int rows, std::span<const uint8_t> leds);

// The picture enlarged factor times: every pixel a factor × factor block.
// Factor 1 (or less) gives the picture as it is.
ClientPicture ScalePicture(const ClientPicture& picture, int factor);

// The pixel at the centre of the lit square of one LED in such a picture.
struct PixelPosition {
  int x, y;
};
PixelPosition LedPixel(const EngineSnapshot& snapshot, int row, int line, int column);

// The LED whose 4 × 4 block holds pixel (x, y) of a picture of a sign of
// columns × lines × rows enlarged scale times, or none for the gray around
// and between the rows.
struct LedPlace {
  int row, line, column;
};
std::optional<LedPlace> LedOfPixel(int columns, int lines, int rows, int scale, int x, int y);
// The top-left pixel of an LED's 4 × 4 block in such a picture (at scale 1).
PixelPosition LedBlock(int lines, int row, int line, int column);
