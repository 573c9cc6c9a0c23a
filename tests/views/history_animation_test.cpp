// The live sign's pictures served: /animation.gif from the sign's history
// (decoded again with giflib: each picture as the window shows it, for as
// long as it showed, the span asked for and no more) and /display.png
// enlarged, over real loopback HTTP; queries out of range are refused.
#include <gtest/gtest.h>

#include <QImage>

#include "BlankSnapshot.h"
#include "GifFrames.h"
#include "HistoryAnimation.h"
#include "HttpFetch.h"
#include "HttpView.h"
#include "PictureRender.h"

namespace {

EngineSnapshot Lit(int seed) {
  EngineSnapshot s = BlankSnapshot(96, 10, 2);
  s.flashPhase = 1;
  for (std::size_t i = 0; i < s.ledsA.size(); i += 7 + static_cast<std::size_t>(seed))
    s.ledsA[i] = static_cast<uint8_t>(1 + (i + static_cast<std::size_t>(seed)) % 3);
  s.ledsB = s.ledsA;
  return s;
}

std::vector<uint8_t> Bytes(const QByteArray& body) { return {body.begin(), body.end()}; }

class HistoryServed : public testing::Test {
protected:
  void SetUp() override {
    history.SetClock([this] { return now; });
    view.SetHistory(&history);
    ASSERT_NE(port, 0);
  }
  HttpReply Get(const QString& pathAndQuery) {
    return Fetch(QString("http://127.0.0.1:%1%2").arg(port).arg(pathAndQuery));
  }

  int64_t now = 0;
  SignState state;
  SignHistory history;
  HttpView view{state, nullptr};
  quint16 port = view.Listen(QHostAddress::LocalHost, 0);
};

TEST_F(HistoryServed, TheAnimationHoldsEachPictureForAsLongAsItShowed) {
  EXPECT_EQ(Get("/animation.gif").status, 503);  // nothing shown yet
  const EngineSnapshot a = Lit(0), b = Lit(1), c = Lit(2);
  // a from 0 (ticks every 100 ms), b from 20300, c from 20800, asked at 21500.
  for (now = 0; now < 20300; now += 100) history.Add(a);
  for (; now < 20800; now += 100) history.Add(b);
  for (; now < 21500; now += 100) history.Add(c);

  const HttpReply reply = Get("/animation.gif?seconds=2");
  ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
  EXPECT_EQ(reply.type, "image/gif");
  const auto movie = DecodeGif(Bytes(reply.body));
  ASSERT_TRUE(movie);
  EXPECT_EQ(movie->loops, 0);
  const ClientPicture pictures[] = {RenderPicture(a, true), RenderPicture(b, true),
                                    RenderPicture(c, true)};
  EXPECT_EQ(movie->width, pictures[0].width);
  ASSERT_EQ(movie->frames.size(), 3u);
  // The last two seconds: a cut to its last 800 ms, then b and c whole.
  const int delays[] = {800, 500, 700};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(movie->frames[i].picture.pixels, pictures[i].pixels) << i;
    EXPECT_EQ(movie->frames[i].delayMs, delays[i]) << i;
  }

  // The default span is ten seconds; a larger scale enlarges every frame.
  const auto tenSeconds = DecodeGif(Bytes(Get("/animation.gif?scale=2").body));
  ASSERT_TRUE(tenSeconds);
  ASSERT_EQ(tenSeconds->frames.size(), 3u);
  EXPECT_EQ(tenSeconds->frames[0].delayMs, 8800);
  EXPECT_EQ(tenSeconds->frames[2].picture.pixels, ScalePicture(pictures[2], 2).pixels);

  for (const char* bad : {"seconds=0", "seconds=61", "seconds=", "seconds=ten", "seconds=-5",
                          "seconds=1.5", "scale=0", "scale=5", "scale=x"}) {
    const HttpReply refused = Get(QString("/animation.gif?") + bad);
    EXPECT_EQ(refused.status, 400) << bad;
    EXPECT_FALSE(refused.body.isEmpty()) << bad;
  }
  EXPECT_EQ(Get("/animation.gif?seconds=60").status, 200);
}

TEST_F(HistoryServed, AShortPictureAtEitherEndIsMergedAndTheAnimationEndsWithTheSignNow) {
  const EngineSnapshot a = Lit(0), b = Lit(1), c = Lit(2);
  // The span of two seconds, asked at 2003, begins 3 ms before b; c began
  // just as it was asked for.
  for (now = 0; now < 6; now += 2) history.Add(a);
  for (now = 6; now < 2003; now += 100) history.Add(b);
  now = 2003;
  history.Add(c);
  const auto movie = DecodeGif(Bytes(Get("/animation.gif?seconds=2").body));
  ASSERT_TRUE(movie);
  ASSERT_EQ(movie->frames.size(), 2u);
  // a's 3 ms went to b; c took its two hundredths from b.
  EXPECT_EQ(movie->frames[0].picture.pixels, RenderPicture(b, true).pixels);
  EXPECT_EQ(movie->frames[0].delayMs, 1980);
  EXPECT_EQ(movie->frames[1].picture.pixels, RenderPicture(c, true).pixels);
  EXPECT_EQ(movie->frames[1].delayMs, 20);
}

TEST_F(HistoryServed, ASignWithoutHistoryHasNoAnimation) {
  HttpView plain(state, nullptr);
  const quint16 plainPort = plain.Listen(QHostAddress::LocalHost, 0);
  ASSERT_NE(plainPort, 0);
  EXPECT_EQ(Fetch(QString("http://127.0.0.1:%1/animation.gif").arg(plainPort)).status, 404);
}

TEST_F(HistoryServed, TheDisplayEnlargedIsTheDisplayWithEveryPixelASquare) {
  state.Update(Lit(3));
  const QImage one = QImage::fromData(Get("/display.png").body, "PNG");
  ASSERT_FALSE(one.isNull());
  for (int scale : {2, 4}) {
    const HttpReply reply = Get(QString("/display.png?scale=%1&phase=a").arg(scale));
    ASSERT_EQ(reply.status, 200) << scale;
    const QImage big = QImage::fromData(reply.body, "PNG");
    ASSERT_EQ(big.size(), one.size() * scale) << scale;
    bool same = true;
    for (int y = 0; y < big.height() && same; ++y)
      for (int x = 0; x < big.width() && same; ++x)
        same = big.pixel(x, y) == one.pixel(x / scale, y / scale);
    EXPECT_TRUE(same) << scale;
  }
  for (const char* bad : {"scale=0", "scale=5", "scale=", "scale=2x"})
    EXPECT_EQ(Get(QString("/display.png?") + bad).status, 400) << bad;
}

TEST(HistoryGif, NothingShownIsNoAnimation) { EXPECT_FALSE(HistoryGif({}, 1)); }

}  // namespace
