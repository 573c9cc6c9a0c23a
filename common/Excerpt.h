#pragma once
// What a message quotes of an input it refuses: never more than a line's
// worth, whatever the input's size, and no control characters that would
// move the cursor or end the message's line.
#include <cstddef>
#include <string>
#include <string_view>

// The most characters of an input a message repeats.
inline constexpr std::size_t kMostQuotedCharacters = 80;

// text as a message may show it: its first kMostQuotedCharacters characters
// (UTF-8 sequences are never split), control characters but the tab and
// DEL as '?', and when it is longer "… (N bytes in all)" after them.
std::string Excerpt(std::string_view text);
