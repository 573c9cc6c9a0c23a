/*
 * Packs a snapshot into the live pages' binary LED message.
 */
#include "LedFrame.h"

std::vector<uint8_t> LedFrame(uint16_t sign, const EngineSnapshot& s) {
  // Phase 1 sends ledsA; any other phase sends ledsB.
  const std::vector<uint8_t>& leds = s.flashPhase == 1 ? s.ledsA : s.ledsB;
  const std::size_t count = static_cast<std::size_t>(s.columns) * s.lines * s.rows;
  if (count == 0 || leds.size() < count || s.columns > 0xFFFF) return {};
  // Four LEDs per byte, rounded up: 5 LEDs need 2 bytes.
  std::vector<uint8_t> frame(kLedFrameHead + (count + 3) / 4, 0);
  frame[0] = 'L';
  frame[1] = static_cast<uint8_t>(sign & 0xFF);
  frame[2] = static_cast<uint8_t>(sign >> 8);
  frame[3] = static_cast<uint8_t>(s.columns & 0xFF);
  frame[4] = static_cast<uint8_t>(s.columns >> 8);
  frame[5] = s.lines;
  frame[6] = s.rows;
  frame[7] = s.color ? 1 : 0;
  uint8_t* packed = frame.data() + kLedFrameHead;
  for (std::size_t i = 0; i < count; ++i)
    packed[i / 4] = static_cast<uint8_t>(packed[i / 4] | (leds[i] & 3) << (2 * (i % 4)));
  return frame;
}
