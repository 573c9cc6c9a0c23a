#pragma once
// The sign drawn in a terminal: two LED lines per character cell with the
// upper half block, foreground the upper LED and background the lower one,
// in the terminal's basic colours.
#include <string>
#include <string_view>

#include "EngineSnapshot.h"

// One whole frame: cursor home, every sign row, a blank line between rows.
// width: the terminal's columns (0: unknown). A sign wider than that is cut
// to width - 1 LED columns with kTerminalCutMarker after them, so no line
// wraps and garbles the picture.
std::string RenderTerminal(const EngineSnapshot& snapshot, int width = 0);

// What ends each line of a sign cut to the terminal's width.
inline constexpr const char* kTerminalCutMarker = "\u00BB";

// A line of text (UTF-8) as the terminal shows it under the sign: at most
// width characters, the last of them kTerminalCutMarker when it was cut
// (width 0: unknown, the line whole), so it never wraps.
std::string FitTerminalLine(std::string_view line, int width);

// The same frame for a file or a pipe, with no control codes: one text
// line per LED line, a character per LED ('.' dark, 'R' red, 'G' green,
// 'Y' yellow), a blank line after each sign row.
std::string RenderPlainFrame(const EngineSnapshot& snapshot);
