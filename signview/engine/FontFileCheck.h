#pragma once
// Checks a font file as it was read, so that a damaged one is named in the
// log instead of silently giving a dark or half-drawn sign.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// What is wrong with a font file, in words that follow "is damaged: "
// ("font 3 lies past the end of the file"), or nothing when every font of
// it can be drawn whole. bytes holds the size bytes read from the start of
// the file (at most kFontImageSize); longer tells that the file held more
// than that. Only the first fault found is told: the file's length, then
// for each font 0 to 15 in turn its offset, its header (height 1 to 24,
// width byte at most 16), its 256 glyph records inside the file, their
// widths (at most 16, and at most 8 when the width byte gives one byte per
// pixel line) and a space at least one column wide.
std::optional<std::string> FontFileDamage(const uint8_t* bytes, std::size_t size, bool longer);
