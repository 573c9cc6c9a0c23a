/*
 * Looks a size up in one of the item lists by its number, and writes a list's numbers as a refusal
 * names them.
 */
#include "SignGeometry.h"

#include <algorithm>

std::optional<std::size_t> IndexOfSize(SizeItems items, int number) {
  const std::string text = std::to_string(number);
  const auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) return std::nullopt;
  return static_cast<std::size_t>(it - items.begin());
}

std::string SizesText(SizeItems items) {
  const int first = std::stoi(std::string(items.front()));
  const int last = std::stoi(std::string(items.back()));
  // A run has last minus first equal to the item count minus one: rows 1 to 4 give 3 == 3; columns
  // 96 to 240 give 144, not 5, so they are listed.
  if (last - first == static_cast<int>(items.size()) - 1)
    return std::to_string(first) + " to " + std::to_string(last);
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}
