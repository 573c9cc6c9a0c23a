// /wait on the real program: a request waits, costing a connection and
// nothing else, until the tick that shows its packet, and the sign's
// picture is then already the one after that packet; late ones get 408;
// sixteen waiters on two packets are each answered on their own tick.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>

#include "HeadlessSign.h"
#include "LedGrid.h"
#include "LoopbackClient.h"

namespace {

// A /wait request on a connection of its own, read as it comes.
class Waiter {
public:
  Waiter(quint16 port, const std::string& query) : client_(port) {
    const std::string request = "GET /wait?" + query + " HTTP/1.1\r\nConnection: close\r\n\r\n";
    sent_ = client_.Send(Bytes(request));
  }
  // Whether the whole answer has come (the server closed after it).
  bool Answered() {
    if (!done_) done_ = !client_.Receive(answer_);
    return done_;
  }
  bool Sent() const { return sent_; }
  int Status() const {
    return answer_.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer_.substr(9, 3)) : 0;
  }
  QJsonObject Json() const {
    const auto body = answer_.find("\r\n\r\n");
    if (body == std::string::npos) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(answer_.substr(body + 4))).object();
  }
  const std::string& Answer() const { return answer_; }

private:
  LoopbackClient client_;
  bool sent_ = false;
  bool done_ = false;
  std::string answer_;
};

// signsend sending text, started without waiting for it.
std::unique_ptr<QProcess> SendLater(const HeadlessSign& sign, const QString& text) {
  auto signsend = std::make_unique<QProcess>();
  signsend->start(SIGNSEND_EXE,
                  {"--host", "127.0.0.1", "--port", QString::number(sign.PacketPort()), text});
  return signsend;
}

int Packets(const HeadlessSign& sign) { return sign.State()["packets"].toInt(-1); }

// The answer comes from the tick that took the packet: the picture served
// right after it is that tick's, with no waiting of the test's own.
TEST(HeadlessWait, AnswersOnThePacketsTickWithThePictureAfterIt) {
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start({"--columns", "120", "--lines", "16", "--rows", "1", "--color", "on"}))
      << sign.StartProblem();
  for (const QString& text : {QString("$C2WWWW"), QString("$C1MM"), QString("$C2WWWW")}) {
    SCOPED_TRACE(text.toStdString());
    const int next = Packets(sign) + 1;
    const auto signsend = SendLater(sign, text);
    const HttpReply reply = sign.Get(QString("/wait?packets=%1&timeout=30").arg(next));
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const QJsonObject state = QJsonDocument::fromJson(reply.body).object();
    EXPECT_EQ(state["text"].toObject()["text"].toString(), text + "\x03");
    EXPECT_GE(state["packets"].toInt(), next);
    const LedGrid leds = ReadLeds(sign.Display(), 120, 16, 1);
    ASSERT_FALSE(leds.codes.empty());
    const bool green = text.startsWith("$C2");
    EXPECT_GT(leds.Find(green ? kGreen : kRed).count, 20);
    EXPECT_EQ(leds.Find(green ? kRed : kGreen).count, 0) << "the picture before the packet";
    // (waitForFinished is false for a process that has already ended.)
    ASSERT_TRUE(signsend->state() == QProcess::NotRunning || signsend->waitForFinished(20000));
    EXPECT_EQ(signsend->exitCode(), 0);
  }
}

TEST(HeadlessWait, ALatePacketIs408AfterItsTimeoutAndBadValuesAre400) {
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start()) << sign.StartProblem();
  QElapsedTimer clock;
  clock.start();
  const HttpReply late = sign.Get("/wait?packets=1&timeout=0.5");
  EXPECT_GE(clock.elapsed(), 500);
  EXPECT_EQ(late.status, 408);
  EXPECT_EQ(late.body, "packet 1 was not shown within 0.5 s\n");
  EXPECT_EQ(Packets(sign), 0) << "nothing was sent";
  for (const char* query : {"", "?packets=x", "?packets=1&timeout=61", "?packets=1&timeout=-2"})
    EXPECT_EQ(sign.Get(QString("/wait") + query).status, 400) << query;
  // Packet 0 is any tick, and shown already.
  EXPECT_EQ(sign.Get("/wait?packets=0").status, 200);
}

// Sixteen connections wait at once, eight for each of the next two packets
// (well within the 24 connections one address may hold); none is answered
// before its packet's tick, and each is answered then.
TEST(HeadlessWait, ManyWaitersAreAnsweredEachOnItsOwnPacketsTick) {
  HeadlessSign sign;
  ASSERT_TRUE(sign.Start()) << sign.StartProblem();
  ASSERT_TRUE(sign.Send({"first"}));
  const int next = Packets(sign) + 1;
  std::vector<std::unique_ptr<Waiter>> waiters;
  for (int i = 0; i < 16; ++i) {
    waiters.push_back(std::make_unique<Waiter>(
        sign.HttpPort(), "packets=" + std::to_string(next + i % 2) + "&timeout=60"));
    ASSERT_TRUE(waiters.back()->Sent());
  }
  // Ticks go by without the packets: nobody is answered.
  ASSERT_TRUE(sign.WaitTicks(3));
  for (auto& waiter : waiters) EXPECT_FALSE(waiter->Answered()) << waiter->Answer();

  ASSERT_TRUE(sign.Send({"second"}));
  ASSERT_TRUE(PollUntil([&] {
    for (std::size_t i = 0; i < waiters.size(); i += 2)
      if (!waiters[i]->Answered()) return false;
    return true;
  }));
  for (std::size_t i = 0; i < waiters.size(); ++i) {
    SCOPED_TRACE(i);
    if (i % 2 == 1) {
      EXPECT_FALSE(waiters[i]->Answered()) << waiters[i]->Answer();
      continue;
    }
    EXPECT_EQ(waiters[i]->Status(), 200) << waiters[i]->Answer();
    EXPECT_EQ(waiters[i]->Json()["text"].toObject()["text"].toString(), "second\x03");
  }

  ASSERT_TRUE(sign.Send({"third"}));
  ASSERT_TRUE(PollUntil([&] {
    for (auto& waiter : waiters)
      if (!waiter->Answered()) return false;
    return true;
  }));
  for (std::size_t i = 1; i < waiters.size(); i += 2) {
    EXPECT_EQ(waiters[i]->Status(), 200) << waiters[i]->Answer();
    EXPECT_EQ(waiters[i]->Json()["text"].toObject()["text"].toString(), "third\x03");
  }
}

}  // namespace
