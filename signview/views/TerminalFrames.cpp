/*
 * Draws a snapshot as text: RenderTerminal packs two LED lines into each character cell with the
 * upper half block and colour escapes, RenderPlainFrame writes one letter per LED, and
 * FitTerminalLine cuts a UTF-8 line to the terminal's width with the same marker.
 */
#include "TerminalFrames.h"

#include <algorithm>

namespace {
// Foreground codes of dark, red, green, yellow; background is + 10.
constexpr int kForeground[4] = {30, 91, 92, 93};
}  // namespace

std::string RenderTerminal(const EngineSnapshot& s, int width) {
  std::string out = "\x1b[H";
  const bool phaseA = s.flashPhase == 1;
  // E.g. 240 columns on an 80-column terminal: 79 LEDs plus the one-column marker fill 80, so no
  // line wraps.
  const bool cut = width > 0 && s.columns > width;
  const int shown = cut ? std::max(width - 1, 0) : s.columns;
  for (int r = 0; r < s.rows; ++r) {
    for (int line = 0; line < s.lines; line += 2) {
      int lastFg = -1, lastBg = -1;
      for (int c = 0; c < shown; ++c) {
        const int upper = s.Led(phaseA, r, line, c) & 3;
        // With an odd line count the last cell's lower half is dark (code 0: background 40).
        const int lower = line + 1 < s.lines ? s.Led(phaseA, r, line + 1, c) & 3 : 0;
        const int fg = kForeground[upper], bg = kForeground[lower] + 10;
        // An escape is sent only when a colour changes along the line; both colours are forgotten
        // at each new cell line, after the reset.
        if (fg != lastFg || bg != lastBg) {
          out += "\x1b[" + std::to_string(fg) + ';' + std::to_string(bg) + 'm';
          lastFg = fg;
          lastBg = bg;
        }
        out += "\u2580";
      }
      out += "\x1b[0m";
      if (cut) out += kTerminalCutMarker;
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

std::string RenderPlainFrame(const EngineSnapshot& s) {
  static constexpr char kLed[4] = {'.', 'R', 'G', 'Y'};
  std::string out;
  const bool phaseA = s.flashPhase == 1;
  for (int r = 0; r < s.rows; ++r) {
    for (int line = 0; line < s.lines; ++line) {
      for (int c = 0; c < s.columns; ++c) out += kLed[s.Led(phaseA, r, line, c) & 3];
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

std::string FitTerminalLine(std::string_view line, int width) {
  if (width <= 0) return std::string(line);
  // Characters are counted by their first bytes; a continuation byte
  // (10xxxxxx) belongs to the character before it.
  auto isFirst = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
  const auto characters = std::count_if(line.begin(), line.end(), isFirst);
  if (characters <= width) return std::string(line);
  std::size_t end = 0;
  for (int kept = 0; end < line.size(); ++end)
    if (isFirst(line[end]) && kept++ == width - 1) break;
  return std::string(line.substr(0, end)) + kTerminalCutMarker;
}
