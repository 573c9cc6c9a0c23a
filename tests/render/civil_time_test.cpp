// The sign's clock arithmetic: seconds added across days, months, leap
// years and backwards; the --clock text and what it refuses.
#include <gtest/gtest.h>

#include "CivilTime.h"

namespace {

std::string Text(const LocalDateTime& t) {
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return s;
}

TEST(CivilTime, AddsSecondsAcrossTheCalendar) {
  struct Case {
    const char* start;
    int64_t seconds;
    const char* want;
  };
  // clang-format off
  const Case cases[] = {
      {"2026-03-05 07:08:09", 0, "2026-03-05 07:08:09"},
      {"2026-12-31 23:59:58", 2, "2027-01-01 00:00:00"},
      {"2024-02-28 23:59:59", 1, "2024-02-29 00:00:00"},   // leap year
      {"2100-02-28 23:59:59", 1, "2100-03-01 00:00:00"},   // no leap year
      {"2000-02-28 23:59:59", 1, "2000-02-29 00:00:00"},   // leap year every 400
      {"2026-03-01 00:00:00", -1, "2026-02-28 23:59:59"},
      {"2026-01-01 00:00:00", -86400 * 365, "2025-01-01 00:00:00"},
      {"2026-03-05 07:08:09", 86400LL * 1000, "2028-11-29 07:08:09"},
      // Before the clocks' epoch: days count down, seconds still up.
      {"1970-01-01 00:00:00", -1, "1969-12-31 23:59:59"},
      {"0001-01-01 00:00:01", 86400LL * 366 - 2, "0002-01-01 23:59:59"},
      {"9999-12-31 23:59:59", -86400LL * 2932897 - 1, "1969-12-31 23:59:58"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto start = ParseLocalDateTime(c.start);
    ASSERT_TRUE(start) << c.start;
    const LocalDateTime t = AddSeconds(*start, c.seconds);
    EXPECT_EQ(Text(t), c.want) << c.start << " + " << c.seconds;
    EXPECT_EQ(SecondsBetween(*start, t), c.seconds) << c.start;
  }
}

TEST(CivilTime, ReadsTheClockOptionAndRefusesWhatIsNoTime) {
  const auto t = ParseLocalDateTime("2026-03-05 07:08:09");
  ASSERT_TRUE(t);
  EXPECT_EQ(Text(*t), "2026-03-05 07:08:09");
  EXPECT_TRUE(ParseLocalDateTime("2024-02-29 23:59:59"));
  for (const char* bad :
       {"", "2026-03-05", "2026-03-05T07:08:09", "2026-3-05 07:08:09", "2026-02-29 12:00:00",
        "2026-04-31 12:00:00", "2026-13-01 12:00:00", "2026-00-10 12:00:00", "2026-01-00 12:00:00",
        "2026-01-01 24:00:00", "2026-01-01 12:60:00", "2026-01-01 12:00:60", "0000-01-01 00:00:00",
        "2026-01-01 12:00:0x", " 2026-01-01 12:00:00"})
    EXPECT_FALSE(ParseLocalDateTime(bad)) << bad;
}

}  // namespace
