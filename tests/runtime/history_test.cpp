// The sign's last minute: pictures kept only when they change, with their
// times; rows shared with the pictures before; the span cut to what was
// asked; a geometry change and an engine's end; and memory that stays
// within its bound over a long run.
#include <gtest/gtest.h>

#include <random>

#include "BlankSnapshot.h"
#include "SignHistory.h"

namespace {

// A dark sign showing its phase A.
EngineSnapshot Sign(int columns, int lines, int rows) {
  EngineSnapshot s = BlankSnapshot(columns, lines, rows);
  s.flashPhase = 1;
  return s;
}

// Colour codes of a small sign that differ in every LED from one seed to
// the next.
EngineSnapshot Pattern(int seed, int columns = 13, int lines = 3, int rows = 2) {
  EngineSnapshot s = Sign(columns, lines, rows);
  for (std::size_t i = 0; i < s.ledsA.size(); ++i) {
    s.ledsA[i] = static_cast<uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 4);
    s.ledsB[i] = static_cast<uint8_t>(3 - s.ledsA[i]);
  }
  return s;
}

std::vector<uint8_t> Leds(const SignHistory::Picture& p) {
  std::vector<uint8_t> leds{9};  // what was there before is replaced
  p.Unpack(leds);
  return leds;
}

struct Span {
  int64_t from, to;
  bool operator==(const Span&) const = default;
};

std::vector<Span> Spans(const std::vector<SignHistory::Picture>& pictures) {
  std::vector<Span> spans;
  for (const auto& p : pictures) spans.push_back({p.fromMs, p.toMs});
  return spans;
}

TEST(SignHistory, KeepsAPictureOnlyWhenItChangesWithTheTimeItShowed) {
  SignHistory history;
  const EngineSnapshot a = Pattern(0), b = Pattern(1);
  for (int64_t t = 1000; t < 1300; t += 100) history.AddAt(a, t);
  for (int64_t t = 1300; t < 1500; t += 100) history.AddAt(b, t);
  for (int64_t t = 1500; t < 2000; t += 100) history.AddAt(a, t);
  EXPECT_EQ(history.Pictures(), 3u);

  const auto recent = history.RecentAt(60000, 2100);
  EXPECT_EQ(Spans(recent), (std::vector<Span>{{1000, 1300}, {1300, 1500}, {1500, 2100}}));
  ASSERT_EQ(recent.size(), 3u);
  EXPECT_EQ(Leds(recent[0]), a.ledsA);
  EXPECT_EQ(Leds(recent[1]), b.ledsA);
  EXPECT_EQ(Leds(recent[2]), a.ledsA);
  EXPECT_EQ(recent[0].columns, 13);
  EXPECT_EQ(recent[0].lines, 3);
  EXPECT_EQ(recent[0].rows, 2);
  // The picture that comes back shares the rows kept before.
  for (std::size_t r = 0; r < 2; ++r)
    EXPECT_EQ(recent[2].packedRows[r].get(), recent[0].packedRows[r].get()) << r;

  // The span asked for cuts the pictures at its start and at now.
  EXPECT_EQ(Spans(history.RecentAt(700, 2000)), (std::vector<Span>{{1300, 1500}, {1500, 2000}}));
  EXPECT_EQ(Spans(history.RecentAt(1, 1400)), (std::vector<Span>{{1399, 1400}}));
  EXPECT_TRUE(history.RecentAt(1000, 999).empty());

  // The picture shown now is the last one, even when it began just now.
  history.AddAt(b, 2100);
  EXPECT_EQ(Spans(history.RecentAt(700, 2100)),
            (std::vector<Span>{{1400, 1500}, {1500, 2100}, {2100, 2100}}));
  EXPECT_EQ(Leds(history.RecentAt(700, 2100).back()), b.ledsA);
}

TEST(SignHistory, KeepsTheFlashPhaseEachTickShowed) {
  SignHistory history;
  EngineSnapshot s = Pattern(2);
  history.AddAt(s, 0);
  s.flashPhase = 0;
  history.AddAt(s, 500);
  const auto recent = history.RecentAt(1000, 1000);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(Leds(recent[0]), s.ledsA);
  EXPECT_EQ(Leds(recent[1]), s.ledsB);
}

TEST(SignHistory, OnlyRowsThatChangedAreNewAndAFlashCycleCostsTwoPictures) {
  SignHistory history;
  EngineSnapshot s = Sign(16, 2, 3);
  // Row 1 changes; rows 0 and 2 stay.
  history.AddAt(s, 0);
  s.ledsA[16 * 2 * 1 + 5] = 2;
  history.AddAt(s, 100);
  auto recent = history.RecentAt(1000, 200);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[1].packedRows[0].get(), recent[0].packedRows[0].get());
  EXPECT_NE(recent[1].packedRows[1].get(), recent[0].packedRows[1].get());
  EXPECT_EQ(recent[1].packedRows[2].get(), recent[0].packedRows[2].get());

  // A flashing text for a minute: two pictures alternating every 500 ms
  // hold the memory of two, however many times they alternate.
  SignHistory flashing;
  const EngineSnapshot on = Pattern(0, 240, 20, 4), off = Pattern(1, 240, 20, 4);
  for (int64_t t = 0; t < 1000; t += 100) flashing.AddAt(t / 500 % 2 ? off : on, t);
  const std::size_t twoPictures = flashing.Bytes();
  for (int64_t t = 1000; t < 60000; t += 100) flashing.AddAt(t / 500 % 2 ? off : on, t);
  EXPECT_EQ(flashing.Pictures(), 120u);
  EXPECT_LT(flashing.Bytes(), twoPictures + 120 * 200) << "only each picture's bookkeeping";
}

TEST(SignHistory, OnlyTheGeometryShownLastIsRecent) {
  SignHistory history;
  history.AddAt(Pattern(0, 13, 3, 2), 0);
  history.AddAt(Pattern(0, 8, 3, 1), 400);
  history.AddAt(Pattern(1, 8, 3, 1), 600);
  const auto recent = history.RecentAt(10000, 1000);
  EXPECT_EQ(Spans(recent), (std::vector<Span>{{400, 600}, {600, 1000}}));
  EXPECT_EQ(recent[0].columns, 8);

  // Nothing of a snapshot without a whole geometry is kept.
  EngineSnapshot empty;
  history.AddAt(empty, 1100);
  EngineSnapshot shortLeds = Pattern(3, 8, 3, 1);
  shortLeds.ledsA.pop_back();
  history.AddAt(shortLeds, 1200);
  EXPECT_EQ(history.Pictures(), 3u);
}

TEST(SignHistory, AnEndedEngineEndsThePictureAndTheNextOneStartsAnew) {
  SignHistory history;
  const EngineSnapshot a = Pattern(0);
  history.AddAt(a, 0);
  history.EndAt(300);
  EXPECT_EQ(Spans(history.RecentAt(10000, 5000)), (std::vector<Span>{{0, 300}}));
  // The same picture again after a pause is a picture of its own; the
  // pause is no picture.
  history.AddAt(a, 2000);
  EXPECT_EQ(Spans(history.RecentAt(10000, 2500)), (std::vector<Span>{{0, 300}, {2000, 2500}}));
}

TEST(SignHistory, ALongRunStaysWithinItsBound) {
  // The largest sign, a picture different in every row at every tick of
  // 100 ms for ten minutes: the worst case.
  SignHistory history;
  EngineSnapshot s = Sign(240, 20, 4);
  std::mt19937 random(7);
  std::size_t most = 0;
  int64_t t = 0;
  for (; t < 600000; t += 100) {
    for (int r = 0; r < 4; ++r) s.ledsA[static_cast<std::size_t>(r) * 4800 + random() % 4800] ^= 1;
    history.AddAt(s, t);
    if (t % 5000 == 0) most = std::max(most, history.Bytes());
  }
  EXPECT_LE(history.Pictures(), SignHistory::kMaxPictures);
  EXPECT_LE(most, SignHistory::MaxBytes(240, 20, 4));
  EXPECT_LT(most, 3400000u) << "the figure the documentation gives";
  EXPECT_GT(most, 600u * 4800) << "a minute of whole pictures is kept";
  // The last minute whole, and no more than a tick before it.
  const auto shownMs = [](const std::vector<SignHistory::Picture>& pictures) {
    int64_t shown = 0;
    for (const auto& p : pictures) shown += p.toMs - p.fromMs;
    return shown;
  };
  const auto minute = history.RecentAt(60000, t);
  ASSERT_FALSE(minute.empty());
  EXPECT_EQ(minute.front().fromMs, t - 60000);
  EXPECT_EQ(minute.back().toMs, t);
  EXPECT_EQ(shownMs(minute), 60000);
  const int64_t kept = shownMs(history.RecentAt(120000, t));
  EXPECT_GE(kept, 60000);
  EXPECT_LE(kept, 60100);

  // A static sign for as long holds one picture.
  SignHistory still;
  for (int64_t u = 0; u < 600000; u += 100) still.AddAt(s, u);
  EXPECT_EQ(still.Pictures(), 1u);
  EXPECT_LT(still.Bytes(), 2u * 4800 + 1000);
  EXPECT_EQ(Spans(still.RecentAt(10000, 600000)), (std::vector<Span>{{590000, 600000}}));
}

TEST(SignHistory, ItsOwnClockTimesAddAndRecent) {
  SignHistory history;
  int64_t now = 5000;
  history.SetClock([&] { return now; });
  history.Add(Pattern(0));
  now = 5400;
  history.Add(Pattern(1));
  now = 6000;
  EXPECT_EQ(Spans(history.Recent(10000)), (std::vector<Span>{{5000, 5400}, {5400, 6000}}));
  history.End();
  now = 9000;
  EXPECT_EQ(Spans(history.Recent(10000)), (std::vector<Span>{{5000, 5400}, {5400, 6000}}));
}

}  // namespace
