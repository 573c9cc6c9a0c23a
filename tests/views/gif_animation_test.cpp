// Animated GIFs of window pictures, decoded again with giflib: every
// picture as it was added, for as long as it was added; only the changed
// rectangle stored per frame; durations in the file's 10 ms unit adding up.
// And pictures enlarged for a zoom.
#include <gtest/gtest.h>

#include <random>

#include "GifAnimation.h"
#include "GifFrames.h"
#include "PictureRender.h"

namespace {

// The window's picture of a 96 × 10 × 1 sign with the LEDs given.
ClientPicture Sign(const std::vector<std::tuple<int, int, uint8_t>>& lit) {
  std::vector<uint8_t> leds(96 * 10, 0);
  for (auto [line, column, code] : lit) leds[static_cast<std::size_t>(line) * 96 + column] = code;
  return RenderLedPicture(96, 10, 1, leds);
}

std::vector<uint8_t> Finish(GifAnimation& gif) {
  auto bytes = gif.Finish();
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::vector<uint8_t>{};
}

TEST(GifAnimation, EveryPictureComesBackForAsLongAsItWasAdded) {
  std::mt19937 random(5);
  std::vector<ClientPicture> pictures;
  std::vector<int> durations;
  for (int i = 0; i < 12; ++i) {
    std::vector<std::tuple<int, int, uint8_t>> lit;
    for (int k = 0; k < 40; ++k)
      lit.emplace_back(random() % 10, random() % 96, static_cast<uint8_t>(random() % 4));
    pictures.push_back(Sign(lit));
    durations.push_back(100 * (1 + static_cast<int>(random() % 4)));
  }
  GifAnimation gif(pictures[0].width, pictures[0].height);
  for (std::size_t i = 0; i < pictures.size(); ++i) ASSERT_TRUE(gif.Add(pictures[i], durations[i]));
  const auto movie = DecodeGif(Finish(gif));
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->loops, 0);  // for ever
  EXPECT_EQ(movie->colors, 8);
  ASSERT_EQ(movie->frames.size(), pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    EXPECT_EQ(movie->frames[i].picture.pixels, pictures[i].pixels) << "frame " << i;
    EXPECT_EQ(movie->frames[i].delayMs, durations[i]) << "frame " << i;
  }
}

TEST(GifAnimation, APictureEqualToTheOneBeforeOnlyLengthensIt) {
  const ClientPicture a = Sign({{0, 0, 1}}), b = Sign({{0, 0, 2}});
  GifAnimation gif(a.width, a.height);
  for (const ClientPicture* p : {&a, &a, &a, &b, &b, &a}) ASSERT_TRUE(gif.Add(*p, 100));
  const auto movie = DecodeGif(Finish(gif));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->frames.size(), 3u);
  EXPECT_EQ(movie->frames[0].delayMs, 300);
  EXPECT_EQ(movie->frames[1].delayMs, 200);
  EXPECT_EQ(movie->frames[2].delayMs, 100);
  EXPECT_EQ(gif.StoredFrames(), 3);
}

TEST(GifAnimation, OnlyTheChangedRectangleIsStored) {
  const ClientPicture before = Sign({{2, 10, 1}, {5, 40, 2}});
  // LED (line 3, column 20) lights and LED (line 5, column 40) changes
  // colour: the rectangle spans their lit squares and nothing else.
  const ClientPicture after = Sign({{2, 10, 1}, {3, 20, 3}, {5, 40, 3}});
  GifAnimation gif(before.width, before.height);
  ASSERT_TRUE(gif.Add(before, 100));
  ASSERT_TRUE(gif.Add(after, 100));
  const auto movie = DecodeGif(Finish(gif));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->frames.size(), 2u);
  const GifFrame& first = movie->frames[0];
  EXPECT_EQ(first.width, before.width);
  EXPECT_EQ(first.height, before.height);
  EXPECT_FALSE(first.transparent);
  // An LED's lit square: x 3 + 4c + 2 .. + 3, y 4 + 4l + 2 .. + 3.
  const GifFrame& second = movie->frames[1];
  EXPECT_EQ(second.left, 3 + 4 * 20 + 2);
  EXPECT_EQ(second.top, 4 + 4 * 3 + 2);
  EXPECT_EQ(second.left + second.width - 1, 3 + 4 * 40 + 3);
  EXPECT_EQ(second.top + second.height - 1, 4 + 4 * 5 + 3);
  EXPECT_TRUE(second.transparent);
  EXPECT_EQ(second.picture.pixels, after.pixels);
}

TEST(GifAnimation, DelaysInTenMillisecondsAddUpToTheDurations) {
  ClientPicture pictures[4] = {Sign({{0, 0, 1}}), Sign({{0, 0, 2}}), Sign({{0, 0, 3}}),
                               Sign({{0, 1, 1}})};
  GifAnimation gif(pictures[0].width, pictures[0].height);
  // 33 ms three times: 3, 4 and 3 hundredths, so 99 ms come out as 100.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(gif.Add(pictures[i], 33));
  // Longer than one frame's delay can say (655.35 s): frames that change
  // nothing carry the rest.
  ASSERT_TRUE(gif.Add(pictures[3], 700000));
  const auto movie = DecodeGif(Finish(gif));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->frames.size(), 5u);
  EXPECT_EQ(movie->frames[0].delayMs, 30);
  EXPECT_EQ(movie->frames[1].delayMs, 40);
  EXPECT_EQ(movie->frames[2].delayMs, 30);
  EXPECT_EQ(movie->frames[3].delayMs + movie->frames[4].delayMs, 700000);
  EXPECT_EQ(movie->frames[4].picture.pixels, pictures[3].pixels);
}

// Frames shorter than two hundredths are merged into a neighbour: into the
// next picture, or (the last picture, which is what was shown at the end)
// by taking time from the picture before.
TEST(GifAnimation, NoFrameIsShorterThanTwoHundredths) {
  const ClientPicture p[5] = {Sign({{0, 0, 1}}), Sign({{0, 0, 2}}), Sign({{0, 0, 3}}),
                              Sign({{0, 1, 1}}), Sign({{0, 1, 2}})};
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> added;     // picture, ms
    std::vector<std::pair<int, int>> expected;  // picture, ms of each frame
  };
  const Case cases[] = {
      {"short first and last", {{0, 5}, {1, 300}, {2, 200}, {3, 4}}, {{1, 310}, {2, 180}, {3, 20}}},
      {"a flicker between two equal pictures", {{0, 100}, {1, 5}, {0, 100}}, {{0, 210}}},
      {"a burst of short pictures",
       {{0, 100}, {1, 4}, {2, 4}, {3, 4}, {4, 100}},
       {{0, 100}, {4, 110}}},
      {"a last picture whose neighbour has no time to spare", {{0, 20}, {1, 5}}, {{1, 30}}},
      {"a last picture of one hundredth", {{0, 500}, {1, 14}}, {{0, 490}, {1, 20}}},
      {"one short picture alone", {{2, 3}}, {{2, 20}}},
      {"pictures just long enough", {{0, 15}, {1, 20}}, {{0, 20}, {1, 20}}},
      {"two pictures with time for one", {{0, 15}, {1, 15}}, {{1, 30}}},
      // 655.36 s: the longest delay and one hundredth would leave a frame of 1.
      {"a rest of one hundredth beyond the longest delay", {{0, 655360}}, {{0, 655340}, {0, 20}}},
  };
  for (const Case& c : cases) {
    GifAnimation gif(p[0].width, p[0].height);
    for (auto [picture, ms] : c.added) ASSERT_TRUE(gif.Add(p[picture], ms)) << c.what;
    const auto movie = DecodeGif(Finish(gif));
    ASSERT_TRUE(movie) << c.what;
    ASSERT_EQ(movie->frames.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(movie->frames[i].picture.pixels, p[c.expected[i].first].pixels)
          << c.what << ", frame " << i;
      EXPECT_EQ(movie->frames[i].delayMs, c.expected[i].second) << c.what << ", frame " << i;
    }
  }
}

TEST(GifAnimation, AnyRunOfShortPicturesEndsWithTheLastAndKeepsItsTime) {
  std::mt19937 random(11);
  const ClientPicture p[3] = {Sign({{0, 0, 1}}), Sign({{0, 0, 2}}), Sign({{3, 5, 3}})};
  for (int run = 0; run < 40; ++run) {
    GifAnimation gif(p[0].width, p[0].height);
    int total = 0, last = 0;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      last = static_cast<int>(random() % 3);
      const int ms = 1 + static_cast<int>(random() % (random() % 2 ? 25 : 400));
      total += ms;
      ASSERT_TRUE(gif.Add(p[last], ms));
    }
    const auto movie = DecodeGif(Finish(gif));
    ASSERT_TRUE(movie) << run;
    int sum = 0;
    for (const GifFrame& frame : movie->frames) {
      EXPECT_GE(frame.delayMs, 20) << run;
      sum += frame.delayMs;
    }
    EXPECT_EQ(movie->frames.back().picture.pixels, p[last].pixels) << run;
    EXPECT_EQ(sum, std::max((total + 5) / 10, 2) * 10) << run;
  }
}

TEST(GifAnimation, RefusesPicturesItCannotStore) {
  const ClientPicture a = Sign({});
  GifAnimation gif(a.width, a.height);
  EXPECT_FALSE(gif.Finish()) << "no picture, no file";
  GifAnimation other(a.width, a.height);
  ClientPicture wrongSize;
  wrongSize.Resize(a.width + 1, a.height, kWindowGray);
  EXPECT_FALSE(other.Add(wrongSize, 100));
  ClientPicture foreign = a;
  foreign.pixels[7] = 0xFF123456u;
  EXPECT_FALSE(other.Add(foreign, 100));
  EXPECT_TRUE(other.Add(a, 100));
  const auto movie = DecodeGif(Finish(other));
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->frames.size(), 1u);
}

TEST(ScalePicture, EveryPixelBecomesABlock) {
  const ClientPicture a = Sign({{0, 0, 3}});
  EXPECT_EQ(ScalePicture(a, 1).pixels, a.pixels);
  const ClientPicture b = ScalePicture(a, 3);
  ASSERT_EQ(b.width, 3 * a.width);
  ASSERT_EQ(b.height, 3 * a.height);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) ASSERT_EQ(b.At(x, y), a.At(x / 3, y / 3)) << x << ',' << y;
}

}  // namespace
