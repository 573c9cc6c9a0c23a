/*
 * Implements the markup rules that need code: a bar's number, the clock positions an argument
 * shows, and the scan of a moving section to its ending.
 */
#include "MarkupRules.h"

namespace markup {

int BarNumber(const uint8_t bytes[3]) {
  int i = 0;
  while (i < 3 && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < 3 && (bytes[i] == '+' || bytes[i] == '-')) negative = bytes[i++] == '-';
  int number = 0;
  for (; i < 3 && bytes[i] >= '0' && bytes[i] <= '9'; ++i) number = number * 10 + (bytes[i] - '0');
  return negative ? -number : number;
}

std::optional<ClockPart> ClockPartOf(int kind, uint8_t v) {
  switch (v) {
    // Position 7 is the last of "hh:mm:ss" and 9 the last of "dd.mm.yyyy".
    case '0': return ClockPart{0, kind == 0 ? 7 : 9};
    case '1': return ClockPart{0, 1};
    case '2': return ClockPart{3, 4};
    case '3': return ClockPart{6, kind == 0 ? 7 : 9};
    default: return std::nullopt;
  }
}

MovingSection ReadMovingSection(const uint8_t* text, std::size_t size, uint32_t from, uint8_t* out,
                                std::vector<uint32_t>* codes) {
  auto read = [&](uint32_t& i) -> uint8_t {
    const uint8_t c = i < size ? text[i] : 0;
    ++i;
    return c;
  };
  MovingSection section;
  uint32_t i = from;
  uint32_t k = 0;
  while (i < size) {
    const uint32_t at = i;
    const uint8_t c = text[i++];
    if (c == 0x03 || c == 0x00) {
      section.end = c == 0x03 ? MovingEnd::EndByte : MovingEnd::ZeroByte;
      break;
    }
    // The second read runs only after a 'C'; reads at or past size give 0 but still advance i, so
    // resume can end up past size.
    if (c == kCodeStart && read(i) == kInk && read(i) == kLineBreak) {
      section.end = MovingEnd::LineBreak;
      break;
    }
    if (out) out[k] = c;
    if (codes && c == kCodeStart) codes->push_back(at);
    ++k;
  }
  section.length = k;
  section.resume = i;
  return section;
}

}  // namespace markup
