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
};
