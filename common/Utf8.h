#pragma once
// UTF-8 for the texts the programs write (log lines, JSON, messages).
#include <optional>
#include <string>
#include <string_view>

// Appends the UTF-8 bytes of code point c to out (1 to 4 bytes). A code
// point above U+10FFFF or a surrogate is written as its bytes would be
// anyway; callers pass characters of the sign's code page or of JSON's
// escapes.
void AppendUtf8(std::string& out, char32_t c);

// The characters of UTF-8 text, or nothing when it is no valid UTF-8
// (overlong forms, surrogates and code points above U+10FFFF included).
std::optional<std::u32string> DecodeUtf8(std::string_view text);
