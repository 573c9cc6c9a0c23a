#pragma once
// UTF-8 for the texts the programs write (log lines, JSON, messages).
#include <string>

// Appends the UTF-8 bytes of code point c to out (1 to 4 bytes). A code
// point above U+10FFFF or a surrogate is written as its bytes would be
// anyway; callers pass characters of the sign's code page or of JSON's
// escapes.
void AppendUtf8(std::string& out, char32_t c);
