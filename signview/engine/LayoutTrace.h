#pragma once
// The recorder of one layout pass: what the first pass after a new text
// could not show. The pass calls it only while the engine's Trace points
// at it, so a pass without a new packet records nothing and pays nothing
// but the test of that pointer.
#include <bitset>
#include <cstdint>

#include "LayoutReport.h"

class Tsiml;

class LayoutTrace {
public:
  // Starts a new report (keeping the vectors' memory) for the packet with
  // this tag; text tells whether it was a text, whose pass is recorded.
  void Begin(const Tsiml& e, uint64_t tag, bool text);
  // The pass drew (or tried to draw) character code in the current font;
  // at is the text position of the item that drew it.
  void Glyph(const Tsiml& e, uint8_t code, uint32_t at);
  // "$I" at position at read a character of variable n.
  void Variable(const Tsiml& e, uint8_t n, uint32_t at);
  // A character of "$H"/"$N" at position at did not fit and was dropped.
  void ClockDropped(const Tsiml& e, char c, uint32_t at);
  // The pass drew an item of kind that ends at the engine's Column and is
  // width columns wide (a bar: as wide as it asked for), of which shown
  // columns are on the row.
  void Drawn(const Tsiml& e, LayoutReport::Drawn::Kind kind, uint8_t code, uint32_t at,
             uint32_t width, uint32_t shown, uint8_t variable = 0);
  // The moving section's characters (length of them), starting at the
  // engine's MoveColumn on its current line.
  void Moving(const Tsiml& e, const uint8_t* text, uint32_t length, uint32_t at);
  // The pass has ended: where it stopped reading.
  void End(const Tsiml& e);

  LayoutReport report;

private:
  std::bitset<16 * 256> glyphsSeen_;
  std::bitset<16> variablesSeen_;
};
