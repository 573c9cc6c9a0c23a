/*
 * Copies at most kMostQuotedCharacters characters of text, each control byte as '?', and notes the
 * whole size when it stops early.
 */
#include "Excerpt.h"

std::string Excerpt(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size() && characters < kMostQuotedCharacters) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lead byte with its continuation bytes stays whole.
    std::size_t length = 1;
    // Only a lead byte from 0xC0 up takes following continuation bytes, at most three; a stray
    // continuation or plain byte counts as one character.
    while (c >= 0xC0 && i + length < text.size() &&
           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80 && length < 4)
      ++length;
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      out += '?';
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
    ++characters;
  }
  if (i < text.size()) out += "… (" + std::to_string(text.size()) + " bytes in all)";
  return out;
}
