// Which log lines the wall page shows under a sign as its last status.
#include <gtest/gtest.h>

#include <QString>

#include "WallHttpView.h"

namespace {

struct StatusCase {
  const char* line;
  bool status;
};

class StatusLineTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineTest, TellsStatusLinesFromTheRestOfAPacketsLines) {
  EXPECT_EQ(IsStatusLine(QString::fromUtf8(GetParam().line)), GetParam().status) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StatusLineTest,
    testing::Values(StatusCase{"Write Data", true}, StatusCase{"Flashing Parameters - $G", true},
                    StatusCase{"Connection closed after 10 s without data; no packet was taken",
                               true},
                    StatusCase{"12.12.2026  19:41:24 -> Read String [Hex]:", false},
                    StatusCase{"02H,FFH,48H,65H,03H,", false}, StatusCase{"", false},
                    StatusCase{"  ! unknown-code: \"$q\" is no code", false},
                    StatusCase{"    [0] 02: start byte", false},
                    // Almost a dump: a status line that happens to be short.
                    StatusCase{"ABH,", false}, StatusCase{"ABC,", true}));

}  // namespace
