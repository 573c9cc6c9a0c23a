#pragma once
// What the engine made of one packet it took: the packet's mailbox tag and,
// for a text, what the first layout pass after it could not show. Made on
// the engine thread once per taken packet, never on a tick that took none.
#include <cstdint>
#include <string>
#include <vector>

struct LayoutReport {
  // The tag the packet was published with (PacketMailbox::Publish).
  uint64_t packetTag = 0;
  // True when the packet was a text ("Write Data"): everything below is
  // about its first layout pass. False for a command: the rest is empty.
  bool text = false;

  // The sign the pass drew on.
  int32_t columns = 0;
  uint8_t lines = 0;
  uint8_t rows = 0;
  bool color = false;
  // The rows the pass can draw on (Rows, at most 4).
  uint8_t shownRows = 0;
  // True when a font file was read; without one nothing shows at all.
  bool fontLoaded = false;

  // Positions below are in the text: text position p is packet byte p + 2.

  // Where the pass stopped reading: the text from here on was not laid
  // out. The pass ends when the shown rows are full (rowsFull), or when
  // only spaces that take no column follow the text (then nothing is lost).
  uint32_t stoppedAt = 0;
  bool rowsFull = false;

  // A character drawn whose glyph in its font has no lit pixel or no width
  // (spaces, code 0 and the no-break space are blank by design and not
  // listed). Once per font and code, at its first place.
  struct EmptyGlyph {
    uint32_t at;   // the character, its "$I" or its "$H"/"$N"/"$M" code
    uint8_t font;  // 0-15
    uint8_t code;  // the character code
  };
  std::vector<EmptyGlyph> emptyGlyphs;

  // A "$I" whose variable held only the spaces that a new text puts in
  // every variable, so it inserted a space. Once per variable.
  struct BlankVariable {
    uint32_t at;     // the '$' of the "$I"
    uint8_t number;  // 0-9
  };
  std::vector<BlankVariable> blankVariables;

  // Characters of a "$H" or "$N" that did not fit at the end of their line
  // and were dropped (they are not carried to the next line).
  struct DroppedClock {
    uint32_t at;             // the '$' of the code
    uint8_t line;            // the text line, 1 to 8
    std::string characters;  // what was dropped, e.g. "56"
  };
  std::vector<DroppedClock> droppedClock;

  // Everything the pass drew (or tried to draw), in its order: each
  // character, each character of a variable and of the time or date, each
  // bar, and the moving section handed to the moving text. Columns count
  // from 0 at the row's left edge.
  struct Drawn {
    enum class Kind : uint8_t { Character, Variable, Time, Date, Bar, Moving };
    Kind kind = Kind::Character;
    uint8_t line = 1;      // the text line, 1 to 8 (row (line + 1) / 2)
    bool tall = false;     // the font fills the whole row (both lines)
    uint32_t at = 0;       // the character, or the '$' of its code
    uint8_t code = 0;      // the character code (a bar: 0)
    uint8_t variable = 0;  // for Variable: 0-9
    uint8_t ink = 1, paper = 0, flash = 0, font = 0;
    uint32_t column = 0;      // the first column it takes
    uint32_t width = 0;       // columns it takes (a bar: as many as it asked for)
    uint32_t shownWidth = 0;  // of them on the row (0: none, it was cut)
  };
  std::vector<Drawn> drawn;
  // The moving section's characters as they scroll (Drawn::Kind::Moving
  // gives its line, attributes and first column; it scrolls up to the
  // row's last column).
  std::string movingText;
  // The columns the pass can use on a row.
  uint32_t rowColumns = 0;
};
