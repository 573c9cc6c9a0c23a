#pragma once
// What the sign makes of one packet, in words: its frame, whether it is a
// command or a text, its pieces (the frame bytes, a command's arguments as
// the sign masks them, a text's runs of characters, markup codes and moving
// section) and the mistakes in it that the sign forgives without a word.
// Plain C++; texts are UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace explain {

// The sign a packet is explained for (colour changes what "$C" means; the
// layout warnings name the geometry).
struct SignGeometry {
  int columns = 96;
  int lines = 10;
  int rows = 1;
  bool color = false;
};

// The kinds of mistake. Their names (WarningName) are stable: logs, tests
// and the HTTP view use them.
enum class WarningCode {
  NoStartByte,      // byte 0 is not 0x02
  NoEndByte,        // no 0x03 after the payload
  AfterEndByte,     // bytes after the end byte
  TooLong,          // bytes beyond the 1024 the sign keeps
  ZeroByte,         // a 0x00 before the end of the packet
  UnknownCode,      // '$' and a byte that no code uses
  MaskedArgument,   // an argument the sign masks, ignores or reads from elsewhere
  TextCut,          // characters the layout could not show
  MissingGlyph,     // a character whose glyph in its font is empty
  EmptyVariable,    // "$I" of a variable the new text blanked
  LiteralInMoving,  // codes inside a moving section, which scroll as characters
  Replaced,         // the packet replaced an earlier one that was never shown
};

// "no-start-byte", "no-end-byte", "after-end-byte", "too-long", "zero-byte",
// "unknown-code", "masked-argument", "text-cut", "missing-glyph",
// "empty-variable", "literal-in-moving", "replaced".
const char* WarningName(WarningCode code);

struct Warning {
  WarningCode code;
  std::string message;            // one plain sentence, UTF-8, no final full stop
  std::optional<std::size_t> at;  // the packet byte it is about, when one is
};

enum class PieceKind {
  Start,       // byte 0
  Address,     // byte 1
  Command,     // "$" and a command letter
  Argument,    // argument bytes of a command
  Characters,  // a run of characters of a text
  Code,        // a markup code of a text
  Moving,      // a moving section: "$M", its characters, its ending
  EndByte,     // the end byte
  Ignored,     // bytes the sign reads past or drops
};

// "start", "address", "command", "argument", "characters", "code",
// "moving", "end-byte", "ignored".
const char* PieceName(PieceKind kind);

struct Piece {
  PieceKind kind;
  std::size_t at = 0;      // first packet byte
  std::size_t length = 0;  // packet bytes it covers (a code's missing bytes not counted)
  std::string written;     // its bytes as shown by ShownBytes
  std::string meaning;     // what the sign does with it
  bool draws = false;      // it puts more than spaces on the display
  // For a code, a command and an argument: the letter after '$' ('C', 'G',
  // ...) and the value the sign takes from its argument bytes, masked as it
  // masks them (colour, flashing, font, bar width, clock part 0-3, variable
  // number, clear mode, period ...); -1 when it takes none.
  uint8_t letter = 0;
  int value = -1;
};

struct Explanation {
  std::size_t size = 0;                // bytes of the packet
  std::optional<std::size_t> endByte;  // the end byte's position, when there is one
  bool command = false;
  uint8_t commandLetter = 0;  // when command: '0', 'A', 'B', 'G', 'R', 'S' or 'Z'
  std::string status;         // the status line the sign logs for it
  std::vector<Piece> pieces;  // in packet order
  std::vector<Warning> warnings;

  bool HasWarnings() const { return !warnings.empty(); }
};

}  // namespace explain
