// A wall's file descriptors on the real program: its soft limit raised to
// the hard one at start (a wall that fits only under the hard limit
// starts).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HeadlessSign.h"
#include "HeadlessWall.h"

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

}  // namespace
