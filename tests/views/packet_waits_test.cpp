// The waits of /wait: a request is answered by the notice of the tick that
// shows its packet (or a later one that replaced it), never before; late
// ones get 408 from the one timer; bad queries get 400 with their reason;
// many waiters on different packets are answered each on its own tick.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QUrlQuery>

#include "BlankSnapshot.h"
#include "PacketWaits.h"
#include "WaitUntil.h"

namespace {

// A sign's state fed by hand, and the answers the waits gave.
struct Waits {
  SignState state;
  // Before the waits: requests still waiting are answered as they go.
  std::vector<std::optional<HttpResponse>> answers;
  PacketWaits waits{state, [this] {
                      const auto latest = state.Latest();
                      return HttpResponse::Text(
                          200, "tick " + QByteArray::number(static_cast<qulonglong>(latest->tick)));
                    }};

  // Asks with query; the answer's place in answers.
  std::size_t Ask(const QString& query) {
    HttpRequest request;
    request.path = "/wait";
    request.query = QUrlQuery(query);
    const std::size_t at = answers.size();
    answers.emplace_back();
    waits.Take(request, [this, at](HttpResponse response) { answers[at] = std::move(response); });
    return at;
  }
  // A tick that took packet tag (0: none yet) finishes, and its notice
  // comes.
  void Tick(uint64_t tick, uint64_t tag) {
    EngineSnapshot s = BlankSnapshot(8, 7, 1);
    s.tick = tick;
    s.packetTag = tag;
    state.Update(s);
    waits.Shown();
  }
  int Status(std::size_t at) const { return answers[at] ? answers[at]->status : 0; }
  std::string Body(std::size_t at) const {
    return answers[at] ? answers[at]->body.toStdString() : "(no answer)";
  }
};

TEST(PacketWaits, AnswersOnTheTickThatTookThePacketWithThatTicksState) {
  Waits w;
  w.Tick(1, 0);
  const auto first = w.Ask("packets=1");
  const auto second = w.Ask("packets=2&timeout=60");
  EXPECT_EQ(w.Status(first), 0) << "no packet shown yet";
  w.Tick(2, 0);
  EXPECT_EQ(w.Status(first), 0) << "a tick without a packet answers nothing";
  w.Tick(3, 1);
  EXPECT_EQ(w.Status(first), 200);
  EXPECT_EQ(w.Body(first), "tick 3\n");
  EXPECT_EQ(w.Status(second), 0);
  EXPECT_EQ(w.waits.Waiting(), 1u);
  // Packet 2 was replaced by 3 in the mailbox: the tick that took 3 shows
  // what followed 2 as well.
  w.Tick(4, 3);
  EXPECT_EQ(w.Status(second), 200);
  EXPECT_EQ(w.Body(second), "tick 4\n");
  EXPECT_EQ(w.waits.Waiting(), 0u);
}

TEST(PacketWaits, APacketShownBeforeIsAnsweredAtOnceAlsoAfterANewEngine) {
  Waits w;
  w.Tick(5, 2);
  // A new engine counts its ticks and packets from nothing.
  w.Tick(1, 0);
  const auto shown = w.Ask("packets=2");
  EXPECT_EQ(w.Status(shown), 200);
  EXPECT_EQ(w.Body(shown), "tick 1\n");
  const auto zero = w.Ask("packets=0");
  EXPECT_EQ(w.Status(zero), 200) << "packets=0 asks for any tick";
}

TEST(PacketWaits, PacketsZeroWaitsForTheFirstTick) {
  Waits w;
  const auto any = w.Ask("packets=0");
  EXPECT_EQ(w.Status(any), 0);
  w.Tick(1, 0);
  EXPECT_EQ(w.Status(any), 200);
}

TEST(PacketWaits, ALatePacketIsAnswered408AfterItsTimeoutAndNotBefore) {
  Waits w;
  w.Tick(1, 0);
  QElapsedTimer clock;
  clock.start();
  const auto late = w.Ask("packets=1&timeout=0.3");
  const auto longer = w.Ask("packets=1&timeout=30");
  ASSERT_TRUE(WaitUntil([&] { return w.Status(late) != 0; }, 10000));
  EXPECT_GE(clock.elapsed(), 300);
  EXPECT_EQ(w.Status(late), 408);
  EXPECT_NE(w.Body(late).find("packet 1 was not shown within 0.3 s"), std::string::npos)
      << w.Body(late);
  EXPECT_EQ(w.Status(longer), 0) << "each request keeps its own time-out";
  w.Tick(2, 1);
  EXPECT_EQ(w.Status(longer), 200);
  const auto now = w.Ask("packets=2&timeout=0");
  EXPECT_EQ(w.Status(now), 408) << "timeout=0 looks once";
}

TEST(PacketWaits, ManyWaitersAreAnsweredEachOnTheTickOfItsPacket) {
  Waits w;
  w.Tick(1, 0);
  std::vector<std::pair<std::size_t, uint64_t>> asked;
  for (uint64_t n = 1; n <= 600; ++n)
    asked.emplace_back(w.Ask("packets=" + QString::number(n % 6 + 1)), n % 6 + 1);
  for (uint64_t tag = 1; tag <= 6; ++tag) {
    w.Tick(tag + 1, tag);
    for (const auto& [at, packet] : asked) {
      SCOPED_TRACE(testing::Message() << "packet " << packet << " after tag " << tag);
      ASSERT_EQ(w.Status(at), packet <= tag ? 200 : 0);
      if (packet == tag) {
        EXPECT_EQ(w.Body(at), "tick " + std::to_string(tag + 1) + "\n");
      }
    }
  }
  EXPECT_EQ(w.waits.Waiting(), 0u);
}

TEST(PacketWaits, RefusesWaitersBeyondItsBoundNamingIt) {
  Waits w;
  w.Tick(1, 0);
  for (std::size_t i = 0; i < PacketWaits::kMaxWaiting; ++i) w.Ask("packets=1");
  const auto over = w.Ask("packets=1");
  EXPECT_EQ(w.Status(over), 503);
  EXPECT_NE(w.Body(over).find("at most 1024"), std::string::npos) << w.Body(over);
  w.Tick(2, 1);
  EXPECT_EQ(w.waits.Waiting(), 0u);
  EXPECT_EQ(w.Status(w.Ask("packets=2&timeout=60")), 0) << "room again once they are answered";
}

TEST(PacketWaits, BadQueriesAre400WithTheirReason) {
  const std::vector<std::pair<QString, std::string>> cases{
      {"", "packets=N is needed"},
      {"packets=", "packets=N is needed"},
      {"packets=-1", "packets=N is needed"},
      {"packets=1e3", "packets=N is needed"},
      {"packets=9999999999999999999", "packets=N is needed"},
      {"packets=1&timeout=61", "timeout=S must be seconds from 0 to 60"},
      {"packets=1&timeout=-1", "timeout=S must be seconds from 0 to 60"},
      {"packets=1&timeout=abc", "timeout=S must be seconds from 0 to 60"},
      {"packets=1&timeout=", "timeout=S must be seconds from 0 to 60"},
      {"packets=1&timeout=1..2", "timeout=S must be seconds from 0 to 60"},
  };
  Waits w;
  w.Tick(1, 0);
  for (const auto& [query, reason] : cases) {
    SCOPED_TRACE(query.toStdString());
    const auto at = w.Ask(query);
    EXPECT_EQ(w.Status(at), 400);
    EXPECT_NE(w.Body(at).find(reason), std::string::npos) << w.Body(at);
  }
  EXPECT_EQ(w.waits.Waiting(), 0u);
  EXPECT_EQ(w.Status(w.Ask("packets=1&timeout=60")), 0) << "60 s is allowed";
}

TEST(PacketWaits, RequestsStillWaitingWhenTheSignGoesAreAnswered503) {
  std::optional<HttpResponse> answer;
  {
    SignState state;
    PacketWaits waits(state, [] { return HttpResponse::Text(200, "shown"); });
    HttpRequest request;
    request.query = QUrlQuery("packets=1");
    waits.Take(request, [&](HttpResponse response) { answer = std::move(response); });
    EXPECT_FALSE(answer);
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 503);
}

}  // namespace
