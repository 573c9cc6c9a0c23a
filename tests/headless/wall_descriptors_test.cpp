// A wall's file descriptors on the real program: its soft limit raised to
// the hard one at start (a wall that fits only under the hard limit
// starts), and the HTTP view's reserve kept for what the packet intakes can
// use, so a wall whose ports take most of the limit still answers HTTP and,
// with every HTTP place a flood of peers can take taken, still takes
// packets.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessSign.h"
#include "HeadlessWall.h"
#include "LoopbackClient.h"

namespace {

using namespace std::chrono_literals;

std::string SmallSigns(int count) {
  std::string wall;
  for (int i = 0; i < count; ++i)
    wall += "[sign s" + std::to_string(i) + "]\nPort=0\nColumns=0\nLine=0\nRows=0\n";
  return wall;
}

// Whether the child's standard output holds sign's time-stamp line of a
// packet taken.
bool Logged(const SignviewChild::Lines& lines, const std::string& sign) {
  const std::string prefix = "[" + sign + "] ";
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0 && line.find("Read String") != std::string::npos;
  });
}

// The hard limit the child may be given: one above 65536 where this test
// may raise a hard limit (as root), else the test's own.
rlim_t HardLimitForTheChild() {
  rlimit own{};
  getrlimit(RLIMIT_NOFILE, &own);
  const rlimit higher{own.rlim_cur, std::max<rlim_t>(own.rlim_max, 100000)};
  if (higher.rlim_max == own.rlim_max || setrlimit(RLIMIT_NOFILE, &higher) != 0)
    return own.rlim_max;
  setrlimit(RLIMIT_NOFILE, &own);
  return higher.rlim_max;
}

// 100 signs need some 190 descriptors: refused under a hard limit of 64,
// started under a soft limit of 64 with a higher hard one, which signview
// takes whole (beyond 65536 where the test can set one so high).
TEST(WallDescriptors, AWallThatFitsOnlyUnderTheHardLimitStartsWithTheSoftLimitRaisedToIt) {
  constexpr int kSigns = 100;
  const rlim_t hard = HardLimitForTheChild();
  if (hard < 400) GTEST_SKIP() << "the hard limit of open files is " << hard;

  HeadlessWall refused(SmallSigns(kSigns));
  SignviewChild low(SIGNVIEW_EXE, {"--headless", "--wall", refused.Path(), "--http", "0"},
                    rlimit{64, 64});
  EXPECT_EQ(low.WaitForExit(60s), 1) << low.Err();
  EXPECT_NE(low.Err().find("more than the limit of 64 "), std::string::npos) << low.Err();

  HeadlessWall wall(SmallSigns(kSigns));
  ASSERT_TRUE(wall.Start(rlimit{64, hard}, 120s)) << wall.Child().Err();
  ASSERT_EQ(wall.SignCount(), static_cast<std::size_t>(kSigns));
  rlimit seen{};
  ASSERT_EQ(prlimit(wall.Child().Pid(), RLIMIT_NOFILE, nullptr, &seen), 0);
  EXPECT_EQ(seen.rlim_cur, hard);
  EXPECT_EQ(seen.rlim_max, hard);
  ASSERT_TRUE(wall.Send("s99", "Last"));
  EXPECT_TRUE(PollUntil([&] { return wall.Signs()["s99"]["packets"].toInt() == 1; }, 60000));
}

// An HTTP request on a connection of its own, from 127.0.0.from, that is
// kept open after its answer (HTTP/1.1 keeps it alive).
struct HttpPeer {
  LoopbackClient client;
  std::string received;

  HttpPeer(uint16_t port, uint8_t from, const std::string& path)
      : client(port, LoopbackClient::From{from}) {
    client.Send(Bytes("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  }
  // The status of the answer: 0 while none came, -1 when the connection
  // ended without one.
  int Status() {
    const bool open = client.Receive(received);
    if (received.size() >= 12 && received.rfind("HTTP/1.1 ", 0) == 0)
      return std::stoi(received.substr(9, 3));
    return open ? 0 : -1;
  }
};

// 400 ports and the process's own descriptors take some 85 % of a limit of
// 512 (a reserve of a quarter of the limit would answer every request 503):
// the wall answers, and while a flood of peers holds every HTTP place it can
// have, packets to signs across the wall are taken and logged at once.
TEST(WallDescriptors, AWallWhosePortsTakeMostOfALowLimitAnswersHttpAndTakesPacketsUnderAFlood) {
  constexpr int kSigns = 400;
  constexpr rlim_t kLimit = 512;
  HeadlessWall wall(SmallSigns(kSigns));
  ASSERT_TRUE(wall.Start(rlimit{kLimit, kLimit}, 120s)) << wall.Child().Err();
  ASSERT_EQ(wall.SignCount(), static_cast<std::size_t>(kSigns));
  ASSERT_EQ(Fetch(wall.Url("/sign/s0/state.json")).status, 200);

  // 100 peers from 5 addresses (the server takes at most 24 from one and
  // 32 in all): each answered, 200 and kept alive, or 503 and closed.
  std::vector<std::unique_ptr<HttpPeer>> flood;
  for (int i = 0; i < 100; ++i)
    flood.push_back(std::make_unique<HttpPeer>(wall.HttpPort(), static_cast<uint8_t>(1 + i % 5),
                                               "/sign/s0/state.json"));
  std::vector<int> statuses(flood.size(), 0);
  ASSERT_TRUE(PollUntil(
      [&] {
        for (std::size_t i = 0; i < flood.size(); ++i)
          if (statuses[i] == 0) statuses[i] = flood[i]->Status();
        return std::count(statuses.begin(), statuses.end(), 0) == 0;
      },
      60000));
  const auto kept = std::count(statuses.begin(), statuses.end(), 200);
  const auto refused = std::count(statuses.begin(), statuses.end(), 503);
  EXPECT_GE(kept, 1);
  EXPECT_GE(refused, 1) << "the flood did not reach the limit";
  EXPECT_EQ(kept + refused, static_cast<long>(flood.size()));

  const std::vector<std::string> sent = {"s0", "s133", "s266", "s399"};
  for (const std::string& sign : sent) ASSERT_TRUE(wall.Send(sign, "Through " + sign));
  for (const std::string& sign : sent)
    EXPECT_TRUE(wall.Child().WaitForOut(
        [&](const SignviewChild::Lines& lines) { return Logged(lines, sign); }, 30s))
        << sign;
  // The flood held its places while the packets were taken.
  for (std::size_t i = 0; i < flood.size(); ++i) {
    if (statuses[i] != 200) continue;
    EXPECT_FALSE(flood[i]->client.ClosedByServer()) << i;
  }
  flood.clear();

  // Every packet counted and shown on its own sign.
  EXPECT_TRUE(PollUntil(
      [&] {
        auto signs = wall.Signs();
        return std::all_of(sent.begin(), sent.end(), [&](const std::string& sign) {
          return signs[sign]["packets"].toInt() == 1 &&
                 signs[sign]["text"].toString().toStdString() == "Through " + sign + "\x03";
        });
      },
      30000));
}

}  // namespace
