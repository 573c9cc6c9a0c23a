#pragma once
// What a sign shows, row by row, as the engine's own layout pass drew it:
// runs of characters with their ink, paper, flash, font and columns, the
// characters of variables, the time and date as drawn, bars, the moving
// section with its text and the columns it scrolls in, and the text that
// was cut at the edge. Where nothing is drawn (spaces on dark paper),
// nothing is listed. Built from a LayoutReport (LayoutTrace records every
// item of a pass); ShownLayoutOf runs such a pass for a text the sign holds.
// Plain C++; texts are UTF-8.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LayoutReport.h"
#include "LocalDateTime.h"
#include "PacketExplanation.h"

namespace explain {

struct ShownItem {
  enum class Kind { Text, Variable, Time, Date, Bar, Moving };
  Kind kind = Kind::Text;
  int row = 1;       // 1 to 4, from the top
  int half = 0;      // 1: upper line, 2: lower line, 0: the whole row (a tall font)
  std::string text;  // the characters drawn (a bar: empty)
  uint8_t ink = 1, paper = 0, font = 0;
  bool flash = false;
  int variable = -1;         // for Variable: 0-9
  uint32_t firstColumn = 0;  // columns on the row, from 0
  uint32_t lastColumn = 0;   // inclusive
  uint32_t asked = 0;        // a bar: the width it asked for
  std::string dropped;       // time or date characters that did not fit
  std::string missing;       // characters drawn blank: no glyph in the font
};

struct ShownLayout {
  std::vector<ShownItem> items;  // row by row, in the order the pass drew them
  // The text the pass never reached because the rows were full (none when
  // nothing but spaces was left).
  std::optional<std::string> cut;
  uint32_t cutAt = 0;  // its text position
};

// The items of a recorded pass over text (the sign's text buffer, as many
// bytes as it holds).
ShownLayout ShownLayoutOfReport(const LayoutReport& report, std::span<const uint8_t> text);

// Lays text (the sign's 1024 bytes) out on an engine of its own, with the
// variables (10 × 20 bytes) and the clock as they were, and records the
// pass. None when no engine could start (no font file for the geometry).
std::optional<ShownLayout> ShownLayoutOf(const SignGeometry& sign,
                                         const std::vector<std::string>& fontDirectories,
                                         std::span<const uint8_t> text,
                                         std::span<const uint8_t> variables,
                                         const LocalDateTime& clock);

// {"columns":C,"lines":L,"rows":R,"color":b,"shown":[{"row":1,"items":[
//   {"kind":"text","half":"upper","text":"Gate 7","ink":"green",
//    "paper":"dark","flash":false,"font":0,"columns":[0,35]}, …]}, …],
//  "cut":{"at":N,"text":"…"}|null}
// Rows where nothing is drawn are left out. Bars add "width" (asked for),
// variables "variable", time and date "dropped" when characters did not
// fit, characters without a glyph "missing".
std::string ShownJson(const ShownLayout& shown, const SignGeometry& sign);

}  // namespace explain
