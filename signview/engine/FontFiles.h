#pragma once
// The font files' names and where they are looked for, as the engine reads
// them and as the programs name them when none can be read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file of the fonts for sign rows of `lines` LED lines (10, 16, 20), or
// nullptr for any other number.
const char* FontFileName(int lines);

// "Font file NAME could not be read (looked in DIR, DIR, DIR)": why a sign
// whose font file is in none of directories has no font.
std::string UnreadableFontText(std::string_view name, const std::vector<std::string>& directories);
