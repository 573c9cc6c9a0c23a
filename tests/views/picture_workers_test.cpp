// The picture pages' workers: work runs off the thread that owns them, at
// most as many at once as allowed, one more is refused with 503 and
// Retry-After, and a large animation does not hold the HTTP view's thread.
#include <gtest/gtest.h>

#include <future>
#include <random>

#include <QCoreApplication>
#include <QThread>

#include "BlankSnapshot.h"
#include "HttpFetch.h"
#include "HttpView.h"
#include "LoopbackClient.h"
#include "PictureWorkers.h"
#include "WaitUntil.h"

namespace {

TEST(PictureWorkers, RunOffTheThreadAtMostSoManyAtOnce) {
  PictureWorkers workers(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<HttpResponse> answers;
  std::vector<bool> onMain;
  std::atomic<int> offMain{0};
  const auto blocked = [&](QByteArray body) {
    return [&, body] {
      if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++offMain;
      released.wait();
      return HttpResponse{200, "text/plain", body, {}};
    };
  };
  const auto collect = [&](HttpResponse answer) {
    onMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    answers.push_back(std::move(answer));
  };
  workers.Run(blocked("one"), collect);
  workers.Run(blocked("two"), collect);
  EXPECT_EQ(workers.Running(), 2);
  // The third is refused at once, while the two wait.
  workers.Run(blocked("three"), collect);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 503);
  EXPECT_EQ(answers[0].headers,
            (std::vector<std::pair<QByteArray, QByteArray>>{{"Retry-After", "1"}}));
  release.set_value();
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 3; }, 10000));
  EXPECT_EQ(offMain.load(), 2);
  EXPECT_EQ(onMain, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(workers.Running(), 0);
  // A place freed is taken again.
  workers.Run([] { return HttpResponse{200, "text/plain", "four", {}}; }, collect);
  ASSERT_TRUE(WaitUntil([&] { return answers.size() == 4; }, 10000));
  EXPECT_EQ(answers[3].body, "four");
}

// While a large animation is made, the view answers other requests.
TEST(PictureWorkers, AnAnimationDoesNotHoldTheView) {
  SignState state;
  SignHistory history;
  int64_t now = 0;
  history.SetClock([&] { return now; });
  std::mt19937 random(7);
  EngineSnapshot s = BlankSnapshot(240, 20, 4);
  s.flashPhase = 1;
  for (int i = 0; i < 10; ++i) {  // 1 s of ticks, every picture new
    for (auto& led : s.ledsA) led = static_cast<uint8_t>(random() % 4);
    history.AddAt(s, now);
    now += 100;
  }
  state.Update(s);
  HttpView view(state, {});
  view.SetHistory(&history);
  const quint16 port = view.Listen(QHostAddress::LocalHost, 0);
  ASSERT_NE(port, 0);
  LoopbackClient gif(port);
  const std::string request = "GET /animation.gif?seconds=1&scale=2 HTTP/1.1\r\n\r\n";
  ASSERT_TRUE(gif.Send(Bytes(request)));
  std::string answer;
  // The GIF is being made when the state is asked for.
  ASSERT_TRUE(WaitUntil([&] { return view.Workers().Running() == 1; }));
  const HttpReply json = Fetch(QString("http://127.0.0.1:%1/state.json").arg(port));
  EXPECT_EQ(json.status, 200);
  gif.Receive(answer);
  EXPECT_EQ(answer.find("\r\n\r\n"), std::string::npos) << "the GIF came before the state";
  ASSERT_TRUE(WaitUntil([&] { return !gif.Receive(answer) || answer.size() > 100000; }, 120000));
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 200);
}

}  // namespace
