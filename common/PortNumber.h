#pragma once
// TCP port numbers as the programs take them from their windows, command
// lines and settings: 1 to 65535 (0 names no port).
#include <cstdint>
#include <optional>
#include <string_view>

inline constexpr int32_t kLowestPort = 1;
inline constexpr int32_t kHighestPort = 65535;

// How messages name the range: "a port number from 1 to 65535".
inline constexpr std::string_view kPortRangeText = "a port number from 1 to 65535";

constexpr bool IsPortNumber(int64_t number) {
  return number >= kLowestPort && number <= kHighestPort;
}

// The port a text names, read as ParseInteger reads integers (decimal, or
// hexadecimal with "$" or "0x"); nothing when the text is no integer or
// the integer is outside 1 to 65535.
std::optional<uint16_t> ParsePort(std::string_view text);

// A port, or 0 where it names any free port (the HTTP view, a wall's
// signs); read as ParsePort reads ports.
std::optional<uint16_t> ParsePortOrAny(std::string_view text);
// How messages name what ParsePortOrAny takes.
inline constexpr std::string_view kPortOrAnyText =
    "0 (any free port) or a port number from 1 to 65535";
