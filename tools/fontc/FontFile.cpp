/*
 * Turns a parsed BDF font into the sign's 256-code glyph table and lays such tables out as a font
 * file. PackFont maps each glyph's Unicode value to its Windows-1250 code through CodeOf and draws
 * its bitmap into 16-bit pixel lines with Draw. It then checks or fills the ASCII and
 * accented-letter codes. EncodeBlock serializes one PackedFont, and BuildFontFile joins the blocks
 * of all slots behind a header of their offsets. Each step throws FontError naming the source and,
 * for a glyph, its line, name and code point.
 */
#include "FontFile.h"

#include <algorithm>
#include <cstdio>

#include "CodePage1250.h"
#include "Cp1250Letters.h"

namespace fontfile {
namespace {

std::string UnicodeName(long ch) {
  char text[16];
  // Writes at least four uppercase hex digits: 0x41 gives U+0041, and 0x1F600 gives U+1F600.
  std::snprintf(text, sizeof text, "U+%04lX", ch);
  return text;
}

std::string Describe(const BdfFont& font, const BdfGlyph& g) {
  return font.source + ":" + std::to_string(g.line) + ": glyph '" + g.name + "'" +
         (g.encoding >= 0 ? " (" + UnicodeName(g.encoding) + ")" : "");
}

// The code page code of a glyph, checked.
uint8_t CodeOf(const BdfFont& font, const BdfGlyph& g) {
  if (g.encoding < 0) throw FontError(Describe(font, g) + " has no ENCODING");
  // Rejects codes below 0x20 and from 0x7F to 0x9F before encoding, so only printable characters
  // reach the table.
  if (g.encoding < 0x20 || (g.encoding >= 0x7F && g.encoding < 0xA0))
    throw FontError(Describe(font, g) +
                    " is a control character; only printable characters are drawn");
  // Values beyond 0x10FFFF are refused here instead of being cast to char32_t. An empty result
  // from EncodeCp1250 means the character has no code.
  const auto code =
      g.encoding > 0x10FFFF ? std::nullopt : EncodeCp1250(static_cast<char32_t>(g.encoding));
  if (!code) throw FontError(Describe(font, g) + " has no Windows-1250 code");
  return *code;
}

// Draws glyph g into the lines of its code; every ink pixel must lie in the
// glyph's cell of advance × height.
void Draw(const BdfFont& font, const BdfGlyph& g, int height,
          std::array<uint16_t, kMaxHeight>& lines) {
  const int top = font.ascent - (g.offsetY + g.height);  // cell line of the bitmap's top row
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (!g.Pixel(x, y)) continue;
      const int column = g.offsetX + x, line = top + y;
      // Only set pixels are checked, so blank rows or columns of a bitmap may extend past the
      // cell.
      if (column < 0 || column >= g.advance || line < 0 || line >= height)
        throw FontError(Describe(font, g) + " has ink outside its cell of " +
                        std::to_string(g.advance) + " x " + std::to_string(height) + " (column " +
                        std::to_string(column) + ", line " + std::to_string(line) + ")");
      // The check above keeps column within 0 to 15, so the shift stays inside the 16-bit line,
      // with column 0 in bit 15.
      lines[line] |= static_cast<uint16_t>(0x8000u >> column);
    }
  }
}

}  // namespace

int PackedFont::WidthByte() const {
  // The result is never below 1, even when every width is 0.
  return std::max(1, *std::max_element(widths.begin(), widths.end()));
}

PackedFont PackFont(const BdfFont& font) {
  PackedFont packed;
  packed.name = font.faceName;
  if (packed.name.size() > kNameSize)
    throw FontError(font.source + ": name '" + packed.name + "' is longer than " +
                    std::to_string(kNameSize) + " bytes");
  packed.height = font.ascent + font.descent;
  if (packed.height < 1 || packed.height > kMaxHeight)
    throw FontError(font.source + ": height (FONT_ASCENT + FONT_DESCENT) is " +
                    std::to_string(packed.height) + "; the sign draws 1 to " +
                    std::to_string(kMaxHeight) + " lines");

  // Marks the codes already taken, so a second glyph that ends up on the same code is rejected.
  std::array<bool, 256> present{};
  for (const BdfGlyph& g : font.glyphs) {
    const uint8_t code = CodeOf(font, g);
    if (present[code]) throw FontError(Describe(font, g) + " appears twice");
    if (g.advance < 1 || g.advance > kMaxWidth)
      throw FontError(Describe(font, g) + " is " + std::to_string(g.advance) +
                      " columns wide; glyphs are 1 to " + std::to_string(kMaxWidth) + " wide");
    Draw(font, g, packed.height, packed.lines[code]);
    packed.widths[code] = g.advance;
    present[code] = true;
  }

  std::string missing;
  // Every code from 0x20 to 0x7E must come from the source; all gaps are listed in one message.
  for (int code = 0x20; code < 0x7F; ++code)
    if (!present[code]) missing += " " + UnicodeName(code);
  if (!missing.empty())
    throw FontError(font.source + ": printable ASCII characters missing:" + missing);

  // missing is empty here, because any ASCII gap has already thrown. It now collects absent
  // extended letters; codes that are present or are not extended letters are skipped.
  for (int code = 0x80; code < 0x100; ++code) {
    if (present[code] || !cp1250::IsExtendedLetter(static_cast<uint8_t>(code))) continue;
    if (packed.height >= kAccentHeight) {
      missing += " " + UnicodeName(DecodeCp1250(static_cast<uint8_t>(code)));
      continue;
    }
    // Too low for accents: the letter is drawn as its plain letter.
    const auto base = static_cast<uint8_t>(cp1250::BaseLetter(static_cast<uint8_t>(code)));
    packed.widths[code] = packed.widths[base];
    packed.lines[code] = packed.lines[base];
  }
  if (!missing.empty())
    throw FontError(font.source + ": fonts of " + std::to_string(kAccentHeight) +
                    " lines or more need every letter with its accent; missing:" + missing);

  // lines[0] is never written, so code 0 carries no ink.
  packed.widths[0] = packed.widths[' '];  // code 0 is drawn as a blank the size of a space
  return packed;
}

// Each block is 20 name bytes, then W, H and 0, then 256 records of 1 + H × (1 or 2) bytes. H = 8
// with W = 8 gives 23 + 256 × 9 = 2327 bytes. H = 16 with W = 12 gives 23 + 256 × 33 = 8471 bytes.
std::vector<uint8_t> EncodeBlock(const PackedFont& font) {
  const int widthByte = font.WidthByte();
  const bool twoBytes = widthByte > 8;
  std::vector<uint8_t> block(kNameSize, 0);
  std::copy(font.name.begin(),
            font.name.begin() + std::min<std::size_t>(font.name.size(), kNameSize), block.begin());
  block.push_back(static_cast<uint8_t>(widthByte));
  block.push_back(static_cast<uint8_t>(font.height));
  block.push_back(0);
  for (int code = 0; code < 256; ++code) {
    block.push_back(static_cast<uint8_t>(font.widths[code]));
    for (int y = 0; y < font.height; ++y) {
      // The high byte holds columns 0 to 7, with column 0 in bit 7. The low byte, written only
      // when W is above 8, holds columns 8 to 15.
      block.push_back(static_cast<uint8_t>(font.lines[code][y] >> 8));
      if (twoBytes) block.push_back(static_cast<uint8_t>(font.lines[code][y] & 0xFF));
    }
  }
  return block;
}

std::vector<uint8_t> BuildFontFile(const std::map<int, PackedFont>& fonts) {
  if (!fonts.count(0)) throw FontError("font 0 is missing; every file needs font 0");
  std::vector<uint8_t> file(kHeaderSize, 0);
  std::array<std::size_t, 16> offsets{};
  // The map iterates in ascending slot order, so blocks follow the 32-byte header in slot order.
  for (const auto& [slot, font] : fonts) {
    if (slot < 0 || slot > 15)
      throw FontError("font slot " + std::to_string(slot) + " is not 0 to 15");
    // Each offset is the file size before its block is appended. The size check runs after every
    // block, so each recorded offset fits in 16 bits.
    offsets[slot] = file.size();
    const std::vector<uint8_t> block = EncodeBlock(font);
    file.insert(file.end(), block.begin(), block.end());
    if (file.size() > kMaxFileSize)
      throw FontError("the fonts need " + std::to_string(file.size()) +
                      " bytes or more; a font file holds at most " + std::to_string(kMaxFileSize));
  }
  for (int slot = 0; slot < 16; ++slot) {
    const std::size_t offset = fonts.count(slot) ? offsets[slot] : offsets[0];
    // Offsets are stored big-endian: 2327 is written as 0x09 then 0x17.
    file[2 * slot] = static_cast<uint8_t>(offset >> 8);
    file[2 * slot + 1] = static_cast<uint8_t>(offset & 0xFF);
  }
  return file;
}

}  // namespace fontfile
