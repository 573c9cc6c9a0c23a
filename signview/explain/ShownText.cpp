#include "ShownText.h"

#include "CodePage1250.h"
#include "Utf8.h"

namespace explain {

std::string Hex2(uint8_t byte) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[byte >> 4], digits[byte & 15]};
}

std::string ShownByte(uint8_t byte) {
  const char32_t c = DecodeCp1250(byte);
  // Control characters of both ranges (the code page's unassigned bytes
  // decode to the C1 controls of the same number).
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return "\\x" + Hex2(byte);
  if (c == '\\') return "\\\\";
  if (c == '"') return "\\\"";
  std::string out;
  AppendUtf8(out, c);
  return out;
}

std::string ShownBytes(std::span<const uint8_t> bytes, std::size_t maxCharacters) {
  std::string out;
  std::size_t shown = 0;
  for (uint8_t b : bytes) {
    if (maxCharacters != 0 && shown == maxCharacters) {
      out += "…";
      break;
    }
    out += ShownByte(b);
    ++shown;
  }
  return out;
}

}  // namespace explain
