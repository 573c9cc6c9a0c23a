#pragma once
// Calendar arithmetic for a sign clock that runs on a clock of its own (a
// virtual one, or one moved by a test): plain local time by the Gregorian
// calendar, without time zones, summer time or leap seconds.
#include <cstdint>
#include <optional>
#include <string_view>

#include "EnginePlatform.h"

// The date and time `seconds` after start (before it when negative).
LocalDateTime AddSeconds(const LocalDateTime& start, int64_t seconds);

// Whole seconds from `from` to `to` (negative when to is earlier).
int64_t SecondsBetween(const LocalDateTime& from, const LocalDateTime& to);

// "YYYY-MM-DD HH:MM:SS" (years 1 to 9999), or nothing when text is not in
// that form or names no real date or time (2026-02-30, 24:00:00).
std::optional<LocalDateTime> ParseLocalDateTime(std::string_view text);
