/*
 * Fills a LayoutReport during one layout pass. Begin resets it and records the sign, the pass
 * calls Glyph, Variable, ClockDropped, Drawn and Moving as it draws, and End records where reading
 * stopped. Two bitsets keep each font and code pair, and each variable, reported at most once
 * between Begin calls.
 */
#include "LayoutTrace.h"

#include <algorithm>
#include <cstring>

#include "LayoutPass.h"
#include "Tsiml.h"

namespace {
// Codes whose glyph is blank by design: the no-break space, the space (also
// drawn for 0x00 and 0x03 of a text) and code 0 (a variable's fill).
bool BlankByDesign(uint8_t code) { return code == ' ' || code == 0x00 || code == 0xA0; }
}  // namespace

void LayoutTrace::Begin(const Tsiml& e, uint64_t tag, bool text) {
  report.packetTag = tag;
  report.text = text;
  report.columns = e.Columns;
  report.lines = e.Lines;
  report.rows = e.Rows;
  report.color = e.ColorEnabled != 0;
  report.shownRows = static_cast<uint8_t>(std::min<int>(e.Rows, 4));
  report.fontLoaded = !e.LoadedFontPath.empty();
  report.stoppedAt = 0;
  report.rowsFull = false;
  report.emptyGlyphs.clear();
  report.blankVariables.clear();
  report.droppedClock.clear();
  report.drawn.clear();
  report.movingText.clear();
  report.rowColumns = 0;
  glyphsSeen_.reset();
  variablesSeen_.reset();
}

void LayoutTrace::Glyph(const Tsiml& e, uint8_t code, uint32_t at) {
  if (BlankByDesign(code)) return;
  // The font is masked to 0-15, so each font has its own run of 256 keys; for example, font 2 with
  // code 65 gives key 577.
  const std::size_t key = std::size_t{e.Attr.Font & 15u} * 256 + code;
  if (glyphsSeen_.test(key)) return;
  glyphsSeen_.set(key);
  // The glyph is rasterized afresh with ink 1 and paper 0. Only a glyph with no set bit inside its
  // width and height is listed, which includes zero width or zero height.
  if (!GlyphHasInk(e.FontImage, kFontImageSize, e.FontOffsets, e.Attr.Font, code))
    report.emptyGlyphs.push_back({at, static_cast<uint8_t>(e.Attr.Font & 15), code});
}

void LayoutTrace::Variable(const Tsiml& e, uint8_t n, uint32_t at) {
  if (n >= kVariableCount || variablesSeen_.test(n)) return;
  variablesSeen_.set(n);
  const uint8_t* value = e.Variables[n];
  if (std::all_of(value, value + kVariableSize, [](uint8_t b) { return b == ' '; }))
    report.blankVariables.push_back({at, n});
}

void LayoutTrace::ClockDropped(const Tsiml& e, char c, uint32_t at) {
  // Dropped characters of one clock code share its '$' position, so they join one entry as long as
  // no other code's drop comes between them; for example, '5' then '6' give "56".
  if (report.droppedClock.empty() || report.droppedClock.back().at != at)
    report.droppedClock.push_back({at, e.LineIndex, {}});
  report.droppedClock.back().characters += c;
}

void LayoutTrace::Drawn(const Tsiml& e, LayoutReport::Drawn::Kind kind, uint8_t code, uint32_t at,
                        uint32_t width, uint32_t shown, uint8_t variable) {
  LayoutReport::Drawn d;
  d.kind = kind;
  d.line = e.LineIndex;
  d.tall = layout::FontIsTall(e);
  d.at = at;
  d.code = code;
  d.variable = variable;
  d.ink = e.Attr.Ink & 3;
  d.paper = e.Attr.Paper & 3;
  d.flash = e.Attr.Flash != 0;
  d.font = e.Attr.Font & 15;
  // The caller has already added width to Column, so subtracting it gives the first column. For a
  // bar, width is the whole number asked for; for example, Column 40 after a bar of 10 gives
  // column 30.
  d.column = e.Column - width;
  d.width = width;
  d.shownWidth = shown;
  report.drawn.push_back(d);
}

void LayoutTrace::Moving(const Tsiml& e, const uint8_t* text, uint32_t length, uint32_t at) {
  LayoutReport::Drawn d;
  d.kind = LayoutReport::Drawn::Kind::Moving;
  d.line = e.LineIndex;
  d.tall = layout::FontIsTall(e);
  d.at = at;
  d.ink = e.Attr.Ink & 3;
  d.paper = e.Attr.Paper & 3;
  d.flash = e.Attr.Flash != 0;
  d.font = e.Attr.Font & 15;
  d.column = e.MoveColumn;
  const uint32_t columns = layout::RowColumns(e);
  // The section is reported as spanning from MoveColumn to the row's last column. A MoveColumn at
  // or past the row's end gives width 0.
  d.width = columns > e.MoveColumn ? columns - e.MoveColumn : 0;
  d.shownWidth = d.width;
  report.drawn.push_back(d);
  report.movingText.assign(reinterpret_cast<const char*>(text), length);
}

void LayoutTrace::End(const Tsiml& e) {
  report.rowColumns = layout::RowColumns(e);
  report.stoppedAt = e.TextIndex;
  report.rowsFull = e.LineIndex > 2 * report.shownRows;
}
