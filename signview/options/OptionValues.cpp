/*
 * Parses the on/off and size values that options take and builds the text of a refusal, so every
 * mode reads and words these values alike.
 */
#include "OptionValues.h"

#include <algorithm>
#include <cctype>

#include "Excerpt.h"
#include "IntegerText.h"

std::optional<bool> ReadOnOff(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // After lowercasing, "ON" and "Yes" match as well.
  if (lower == "on" || lower == "1" || lower == "yes") return true;
  if (lower == "off" || lower == "0" || lower == "no") return false;
  return std::nullopt;
}

std::optional<int> ReadSize(SizeItems items, std::string_view text) {
  // "$", "x" and "X" are refused before ParseInteger sees the text, so no "$" or "0x" form is
  // read. The number must also be one of the sizes in items.
  if (text.find_first_of("$xX") != std::string_view::npos) return std::nullopt;
  const std::optional<int32_t> number = ParseInteger(text);
  if (!number || !IndexOfSize(items, *number)) return std::nullopt;
  return *number;
}

std::string NotA(std::string_view option, std::string_view value, std::string_view what) {
  return std::string(option) + " '" + Excerpt(value) + "' is not " + std::string(what);
}
