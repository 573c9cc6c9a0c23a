/*
 * Checks a font file's bytes in a fixed order and returns words for the first fault found, or
 * nothing. FontFileDamage looks at the whole file first (empty, shorter than the offset table, all
 * zero bytes), then hands each of the 16 fonts in turn to FontDamage. FontDamage follows the
 * font's offset to its header, checks the height and width bytes against what Glyphs.h can draw,
 * then the 256 glyph records after the header. The longer flag is told only when every font has
 * passed.
 */
#include "FontFileCheck.h"

#include <algorithm>

#include "Glyphs.h"

namespace {

constexpr std::size_t kTableSize = 32;   // 16 offsets of 2 bytes
constexpr std::size_t kHeaderSize = 23;  // 20 unread bytes, W, H, one unread byte
constexpr int kCodes = 256;

std::string FontWords(int font) { return "font " + std::to_string(font); }

std::optional<std::string> FontDamage(const uint8_t* bytes, std::size_t size, int font) {
  const std::string name = FontWords(font);
  // Each table entry is a big-endian two-byte offset: bytes 0x01, 0x20 give 288.
  const std::size_t block = bytes[2 * font] * 256u + bytes[2 * font + 1];
  if (block >= size) return name + " lies past the end of the file";
  if (block < kTableSize) return name + " begins inside the table of font offsets";
  if (block + kHeaderSize > size) return name + " is cut off inside its header";

  const unsigned wide = bytes[block + 20];
  const unsigned height = bytes[block + 21];
  if (height == 0) return name + " has a height of 0 lines";
  if (height > kCellRows)
    return name + " is " + std::to_string(height) + " lines high; at most " +
           std::to_string(kCellRows) + " can be drawn";
  if (wide > kMaxGlyphWidth)
    return name + " has a width byte of " + std::to_string(wide) + "; glyphs are at most " +
           std::to_string(kMaxGlyphWidth) + " columns wide";

  // A record is one width byte followed by one byte per pixel line, or two per line when the width
  // byte is over 8: height 16 and width byte 12 give 33 bytes.
  const std::size_t record = wide <= 8 ? 1 + height : 1 + 2 * height;
  const std::size_t first = block + kHeaderSize;
  if (first + kCodes * record > size) {
    // Counts the complete records that fit: 100 bytes after the header with 17-byte records gives
    // 5, so codes 5 to 255 are named as missing.
    const std::size_t whole = size >= first ? (size - first) / record : 0;
    return name + " is cut off: the glyphs of codes " + std::to_string(whole) +
           " to 255 lie past the end of the file";
  }
  const unsigned most = wide <= 8 ? 8 : kMaxGlyphWidth;
  for (int code = 0; code < kCodes; ++code) {
    const unsigned width = bytes[first + code * record];
    if (width > most)
      return name + ": the glyph of code " + std::to_string(code) + " is " + std::to_string(width) +
             " columns wide; at most " + std::to_string(most) + " can be drawn";
  }
  // The width byte of the record of code 32.
  if (bytes[first + ' ' * record] == 0) return name + " has a space 0 columns wide";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FontFileDamage(const uint8_t* bytes, std::size_t size, bool longer) {
  if (size == 0) return "it is empty";
  if (size < kTableSize)
    return "it is " + std::to_string(size) + " bytes long, shorter than its table of font offsets";
  // An all-zero file would otherwise be reported as font 0 beginning inside the offset table.
  if (std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; }))
    return "it holds nothing but zero bytes";
  for (int font = 0; font < 16; ++font) {
    if (auto damage = FontDamage(bytes, size, font)) return damage;
  }
  if (longer)
    return "it is longer than " + std::to_string(kFontImageSize) + " bytes; the rest is not read";
  return std::nullopt;
}
