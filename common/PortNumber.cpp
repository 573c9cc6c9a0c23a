/*
 * Turns text into port numbers through ParseInteger, so both parsers accept the same integer
 * spellings.
 */
#include "PortNumber.h"

#include "IntegerText.h"

std::optional<uint16_t> ParsePort(std::string_view text) {
  const std::optional<int32_t> number = ParseInteger(text);
  if (!number || !IsPortNumber(*number)) return std::nullopt;
  return static_cast<uint16_t>(*number);
}

std::optional<uint16_t> ParsePortOrAny(std::string_view text) {
  // Only 0 is taken here; anything else faces ParsePort's 1 to 65535 check.
  if (const std::optional<int32_t> number = ParseInteger(text); number && *number == 0) return 0;
  return ParsePort(text);
}
