#pragma once
// The rules of a text's markup that more than one reader needs: how many
// bytes each code takes, how its argument bytes are masked, the number of a
// bar, the part of the clock a code shows and where a moving section ends.
// The layout pass draws by these rules and the packet explainer reads texts
// by them, so the two cannot drift apart. Pure functions, no engine state.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace markup {

// The byte that starts a code.
inline constexpr uint8_t kCodeStart = '$';
// The code letters.
inline constexpr uint8_t kInk = 'C';        // ink colour, or with 'R' a line break
inline constexpr uint8_t kFlash = 'F';      // flashing on or off
inline constexpr uint8_t kPaper = 'P';      // paper colour
inline constexpr uint8_t kFont = 'U';       // font
inline constexpr uint8_t kBar = 'J';        // a bar of ink colour, three digits wide
inline constexpr uint8_t kTime = 'H';       // the local time, whole or in part
inline constexpr uint8_t kDate = 'N';       // the local date, whole or in part
inline constexpr uint8_t kInsert = 'I';     // the next character of a variable
inline constexpr uint8_t kMoving = 'M';     // a moving section up to "$CR"
inline constexpr uint8_t kLineBreak = 'R';  // the argument of kInk that breaks the line

// The most argument bytes a code takes.
inline constexpr int kMostArgumentBytes = 3;

// True for the letters of the codes above. Every other byte after a '$'
// (lower-case letters and '$' included) is consumed with the '$' and does
// nothing.
constexpr bool IsCodeLetter(uint8_t letter) {
  switch (letter) {
    case kInk:
    case kFlash:
    case kPaper:
    case kFont:
    case kBar:
    case kTime:
    case kDate:
    case kInsert:
    case kMoving: return true;
    default: return false;
  }
}

// Bytes a code reads after its letter: 3 for a bar, none for a moving
// section (which then reads its section) or for a byte that is no code, 1
// for every other code. They are read whatever they are; positions past
// the text read as 0x00.
constexpr int ArgumentBytes(uint8_t letter) {
  if (letter == kBar) return 3;
  if (letter == kMoving || !IsCodeLetter(letter)) return 0;
  return 1;
}

// What the argument byte x of each one-byte code sets: only its low bits
// count. Without colour LEDs every ink is red (1).
constexpr uint8_t InkOf(uint8_t x, bool colorEnabled) { return colorEnabled ? x & 3 : 1; }
constexpr uint8_t FlashOf(uint8_t x) { return x & 1; }
constexpr uint8_t PaperOf(uint8_t x) { return x & 3; }
constexpr uint8_t FontOf(uint8_t x) { return x & 15; }
constexpr uint8_t VariableOf(uint8_t x) { return x & 15; }

// A variable gives at most this many characters per pass.
inline constexpr uint8_t kVariableUsesPerPass = 15;

// The three argument bytes of a bar as a decimal number: leading white
// space, an optional sign, digits up to the first other byte; no digits
// give 0.
int BarNumber(const uint8_t bytes[3]);

// The positions of the formatted clock ("hh:mm:ss" for the time, kind 0;
// "dd.mm.yyyy" for the date, kind 1) that the argument v shows, first to
// last; nothing for a v other than '0' to '3'.
struct ClockPart {
  int first;
  int last;
};
std::optional<ClockPart> ClockPartOf(int kind, uint8_t v);

// How a moving section ended.
enum class MovingEnd {
  LineBreak,  // "$CR"
  EndByte,    // a 0x03
  ZeroByte,   // a 0x00
  TextEnd,    // the end of the text buffer
};

// A moving section read from text[from] on, as the layout hands it over.
struct MovingSection {
  uint32_t length = 0;  // characters handed over (the ending not among them)
  uint32_t resume = 0;  // position just after the section and its ending
  MovingEnd end = MovingEnd::TextEnd;
};

// Reads the moving section that starts at text[from] (just after "$M"):
// up to "$CR", 0x03 or 0x00, or the end of the text (size bytes). Markup
// is not interpreted inside: a '$' is kept, the byte after it is dropped
// and, when that byte is 'C', the next one too; only "$CR" ends the
// section. Positions at or past size read as 0x00. When out is given, the
// section's characters are written to out[0 .. length) and the rest of out
// is left alone (out must hold at least size bytes). When codes is given,
// the position of every '$' kept as a character is appended to it.
MovingSection ReadMovingSection(const uint8_t* text, std::size_t size, uint32_t from, uint8_t* out,
                                std::vector<uint32_t>* codes = nullptr);

}  // namespace markup
