// The soft limit of open descriptors that signview raises itself to at
// start: the hard limit, bounded by what the kernel allows (which an
// unlimited hard limit cannot be seen through otherwise), never lower.
#include <gtest/gtest.h>

#include "FileLimit.h"

namespace {

TEST(FileLimit, TheSoftLimitIsRaisedToTheHardOneWithinTheKernelsMost) {
  struct Case {
    const char* what;
    rlimit current;
    rlim_t kernelMost;
    rlim_t raised;
  };
  const Case cases[] = {
      {"a session's usual limits", {1024, 524288}, 1048576, 524288},
      {"above the former cap of 65536", {1024, 200000}, 1048576, 200000},
      {"an unlimited hard limit: the kernel's most", {1024, RLIM_INFINITY}, 1048576, 1048576},
      {"a hard limit the kernel was lowered beneath", {1024, 2000000}, 1048576, 1048576},
      {"already at the hard limit", {4096, 4096}, 1048576, 4096},
      {"an unlimited soft limit stays", {RLIM_INFINITY, RLIM_INFINITY}, 1048576, RLIM_INFINITY},
      {"a soft limit above the kernel's most is not lowered",
       {2000000, RLIM_INFINITY},
       1048576,
       2000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RaisedSoftLimit(c.current, c.kernelMost), c.raised) << c.what;
}

TEST(FileLimit, TheKernelsMostIsReadFromProc) {
  const rlim_t most = KernelFileLimit();
  EXPECT_GE(most, rlim_t{1024});
  // A process may have at most as many as the kernel allows.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_LE(limit.rlim_max, most);
}

}  // namespace
