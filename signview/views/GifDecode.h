#pragma once
// Decodes an animated GIF with giflib into whole pictures, as a viewer
// shows them: each frame drawn over the picture before (transparent pixels
// leave it), with its delay and the file's loop count. For --expect and
// tests.
#include <cstdint>
#include <optional>
#include <vector>

#include "ClientPicture.h"

struct GifFrame {
  ClientPicture picture;  // the whole picture after this frame, 0xFFRRGGBB
  int delayMs = 0;
  int left = 0, top = 0, width = 0, height = 0;  // the frame's own rectangle
  bool transparent = false;                      // it has a transparent index
};

struct GifMovie {
  int width = 0, height = 0;
  int colors = 0;            // entries of the global colour table
  std::optional<int> loops;  // 0: for ever; none: no loop extension
  std::vector<GifFrame> frames;
};

// None when bytes are no GIF giflib can read whole, or the file is larger
// than kMaxGifPixels pixels.
std::optional<GifMovie> DecodeGif(const std::vector<uint8_t>& bytes);

// The largest picture decoded (width × height), 16 Mi pixels: eight times
// the largest sign at the largest scale.
inline constexpr long kMaxGifPixels = 16L * 1024 * 1024;
