#pragma once
// Two window pictures of the same sign held against each other pixel for
// pixel, the differences named by LED: how many LEDs differ and in which
// rows and LED lines, and a copy of the first picture with those LEDs
// marked. For signview --render --expect.
#include <map>
#include <optional>
#include <string>

#include "ClientPicture.h"

// The sign a picture shows (PictureRender.h) and its enlargement.
struct SignGeometry {
  int columns = 0, lines = 0, rows = 0;
  int scale = 1;
};

struct PictureDifference {
  long leds = 0;  // LEDs with a pixel of their 4 × 4 block different
  // Per sign row (from 0) with a differing LED: its first and last LED line.
  std::map<int, std::pair<int, int>> rows;
  long otherPixels = 0;  // differing pixels in the gray around the LEDs
  // The first picture with each differing LED framed in magenta (its lit
  // square keeps the first picture's colour).
  ClientPicture marked;
};

// The colour that marks an LED in PictureDifference::marked.
inline constexpr uint32_t kMarkColour = 0xFFFF00FF;

// None when the pictures are equal pixel for pixel; both must have the
// same size.
std::optional<PictureDifference> DiffPictures(const ClientPicture& picture,
                                              const ClientPicture& expected,
                                              const SignGeometry& sign);

// "3 LEDs differ, in row 1 (LED lines 2 to 4) and row 2 (LED line 7)",
// rows and lines counted from 1 as the sign's rows are, and the pixels
// outside LEDs when some differ.
std::string DescribeDifference(const PictureDifference& difference);
