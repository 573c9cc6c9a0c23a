// The live pages' LED frames: the head, the shown flash phase, and the
// packing of four colour codes to a byte, first LED lowest.
#include <gtest/gtest.h>

#include "LedFrame.h"

namespace {

EngineSnapshot Sign(int columns, int lines, int rows) {
  EngineSnapshot s;
  s.columns = columns;
  s.lines = static_cast<uint8_t>(lines);
  s.rows = static_cast<uint8_t>(rows);
  const std::size_t count = static_cast<std::size_t>(columns) * lines * rows;
  s.ledsA.resize(count);
  s.ledsB.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    s.ledsA[i] = static_cast<uint8_t>((i * 7 + i / 5) % 4);
    s.ledsB[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : s.ledsA[i]);
  }
  return s;
}

// The colour code of LED i of a frame.
int Code(const std::vector<uint8_t>& frame, std::size_t i) {
  return frame[kLedFrameHead + i / 4] >> (2 * (i % 4)) & 3;
}

TEST(LedFrame, CarriesTheGeometryAndTheShownPhasePackedFourToAByte) {
  for (uint8_t phase : {1, 0}) {
    EngineSnapshot s = Sign(240, 20, 4);
    s.color = true;
    s.flashPhase = phase;
    const std::vector<uint8_t> frame = LedFrame(513, s);
    ASSERT_EQ(frame.size(), kLedFrameHead + 240 * 20 * 4 / 4);
    EXPECT_EQ(frame[0], 'L');
    EXPECT_EQ(frame[1] | frame[2] << 8, 513);
    EXPECT_EQ(frame[3] | frame[4] << 8, 240);
    EXPECT_EQ(frame[5], 20);
    EXPECT_EQ(frame[6], 4);
    EXPECT_EQ(frame[7], 1);
    const auto& shown = phase == 1 ? s.ledsA : s.ledsB;
    for (std::size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(Code(frame, i), shown[i]) << i;
  }
}

TEST(LedFrame, AnUnevenCountFillsItsLastByteAndAnEmptySignHasNoFrame) {
  // 96 × 10 × 1 is a multiple of four; an odd geometry shows the rounding.
  EngineSnapshot s = Sign(3, 1, 1);
  s.flashPhase = 1;
  const std::vector<uint8_t> frame = LedFrame(0, s);
  ASSERT_EQ(frame.size(), kLedFrameHead + 1);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Code(frame, i), s.ledsA[i]);
  EXPECT_EQ(Code(frame, 3), 0);
  EXPECT_TRUE(LedFrame(0, EngineSnapshot{}).empty());
  EngineSnapshot shortLeds = Sign(96, 10, 1);
  shortLeds.ledsB.resize(10);
  EXPECT_TRUE(LedFrame(0, shortLeds).empty()) << "LEDs missing for the geometry";
}

}  // namespace
