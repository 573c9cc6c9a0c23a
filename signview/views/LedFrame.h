#pragma once
// The LED states of one sign as the live pages receive them over their
// WebSocket: a binary message per picture the sign shows, little-endian:
//
//   byte 0      'L'
//   bytes 1-2   the sign's number on the page (0 for a single sign)
//   bytes 3-4   LED columns
//   byte 5      LED lines per row
//   byte 6      rows
//   byte 7      1 when colour codes are honoured, else 0
//   bytes 8 on  the colour code (0 dark, 1 red, 2 green, 3 yellow) of every
//               LED in the flash phase the sign shows, 2 bits each, four to
//               a byte, the first LED in the lowest two bits; LEDs row by
//               row from the top: (row × lines + line) × columns + column
//
// A sign of 240 × 20 × 4 LEDs takes 4808 bytes. Plain C++.
#include <cstdint>
#include <vector>

#include "EngineSnapshot.h"

inline constexpr std::size_t kLedFrameHead = 8;

// The message for what snapshot shows (empty when it has no whole
// geometry).
std::vector<uint8_t> LedFrame(uint16_t sign, const EngineSnapshot& snapshot);
