/*
 * Converts LocalDateTime to and from std::chrono sys_seconds, treating its fields as a time on a
 * clock without zones. Adding seconds and taking differences then become plain arithmetic on that
 * clock. Parsing checks the layout, the digits and the ranges before a value is returned.
 */
#include "CivilTime.h"

#include <chrono>
#include <ctime>

namespace {

namespace chrono = std::chrono;

chrono::year_month_day DateOf(const LocalDateTime& t) {
  return {chrono::year(t.year), chrono::month(static_cast<unsigned>(t.month)),
          chrono::day(static_cast<unsigned>(t.day))};
}

// t as a point on a clock of plain seconds, without time zones.
chrono::sys_seconds PointOf(const LocalDateTime& t) {
  // Hours, minutes and seconds beyond their usual ranges simply carry over into later days.
  return chrono::sys_days(DateOf(t)) + chrono::hours(t.hour) + chrono::minutes(t.minute) +
         chrono::seconds(t.second);
}

// Exactly `width` decimal digits from text at `at`, or -1.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
  // Reads text[at] to text[at + width - 1] without a bounds check. ParseLocalDateTime checks the
  // size of 19 first.
  int value = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

LocalDateTime AddSeconds(const LocalDateTime& start, int64_t seconds) {
  const chrono::sys_seconds at = PointOf(start) + chrono::seconds(seconds);
  // floor rather than truncation puts a time before 1970 on its own day. One second before
  // 1970-01-01 00:00:00 floors to 1969-12-31 and leaves 23:59:59.
  const chrono::sys_days day = chrono::floor<chrono::days>(at);
  const chrono::year_month_day date(day);
  // at - day lies within one day, so hh_mm_ss yields hours 0 to 23.
  const chrono::hh_mm_ss time(at - day);
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(time.hours().count()),
          static_cast<int>(time.minutes().count()),
          static_cast<int>(time.seconds().count())};
}

int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  return (PointOf(to) - PointOf(from)).count();
}

std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text) {
  // YYYY-MM-DD HH:MM:SS
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  // "2026-02-30 12:00:00" gives year 2026, month 2 and day 30. DateOf(t).ok() is false for it, so
  // the result is nothing, and a year of 0000 is refused by t.year < 1.
  LocalDateTime t{Digits(text, 0, 4),  Digits(text, 5, 2),  Digits(text, 8, 2),
                  Digits(text, 11, 2), Digits(text, 14, 2), Digits(text, 17, 2)};
  // A digit that is none gave -1; a date that is none (2026-02-30) is not ok().
  if (t.year < 1 || t.month < 1 || t.day < 1 || !DateOf(t).ok() || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
    return std::nullopt;
  return t;
}
