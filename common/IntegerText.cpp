/*
 * Parses the settings' integer texts and explains their refusals; both go through Parts, which
 * strips blanks, one sign and a "$" or "0x" prefix, so ParseInteger and IntegerRefusal always
 * agree on what the digits are.
 */
#include "IntegerText.h"

#include <charconv>

namespace {

// An integer text taken apart: its sign, its base and its digits (which
// may be no digits of that base).
struct IntegerParts {
  bool negative = false;
  int base = 10;
  std::string_view digits;
};

// A sign after the prefix or a blank inside stays in the digits, and from_chars then refuses it:
// "- 5" and "$-1" give no result.
IntegerParts Parts(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);

  IntegerParts parts;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    parts.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.starts_with('$')) {
    parts.base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    parts.base = 16;
    text.remove_prefix(2);
  }
  parts.digits = text;
  return parts;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view whole) {
  const auto [negative, base, text] = Parts(whole);
  if (text.empty()) return std::nullopt;

  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Hexadecimal texts may carry the full 32 bits (as "$FFFFFFFF" for -1).
  const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  // The decimal bound depends on the sign: "-2147483648" reads 2147483648 against 0x80000000,
  // passes, and is negated to the int32_t minimum.
  if (value > limit) return std::nullopt;
  // Hex values are taken as 32-bit first: "$FFFFFFFF" becomes -1, and "-$FFFFFFFF" negates that to
  // 1.
  const int64_t signedValue =
      base == 16 ? static_cast<int64_t>(static_cast<int32_t>(value)) : static_cast<int64_t>(value);
  return static_cast<int32_t>(negative ? -signedValue : signedValue);
}

std::string IntegerRefusal(std::string_view text) {
  const IntegerParts parts = Parts(text);
  const bool digitsOnly =
      !parts.digits.empty() &&
      parts.digits.find_first_not_of(parts.base == 16 ? "0123456789abcdefABCDEF" : "0123456789") ==
          std::string_view::npos;
  if (digitsOnly && !ParseInteger(text))
    return parts.base == 16 ? "is out of range ($0 to $FFFFFFFF)"
                            : "is out of range (-2147483648 to 2147483647)";
  return "is not an integer";
}
