// The markup codes of a text: '$', a code letter and its argument bytes.
#include <algorithm>
#include <cstring>

#include "LayoutPass.h"
#include "MarkupRules.h"

namespace layout {

namespace {

// "$C": ink colour, or "$CR", a line break. Without colour LEDs all ink is red.
Flow Ink(Tsiml& e, uint8_t x) {
  if (x == markup::kLineBreak) return LineChange(e);
  e.Attr.Ink = markup::InkOf(x, e.ColorEnabled != 0);
  return Flow::Go;
}

// "$U": the font changes, and the current line is planned for its height.
void ChangeFont(Tsiml& e, uint8_t x) {
  e.Attr.Font = markup::FontOf(x);
  const uint8_t m = e.ReplanForFont(e.LineIndex);
  e.Column = e.LineColumn[e.LineIndex];
  e.EnterLine(e.LineIndex);
  // A tall font met on a lower line goes on over the whole row, from the
  // lower line's column, as the row's upper line.
  e.LineIndex = m;
}

// "$J": a bar of ink colour. Only the part on the row is drawn, but the
// column moves by the whole number, so a longer bar ends the line.
void Bar(Tsiml& e, const uint8_t bytes[3]) {
  const int number = markup::BarNumber(bytes);
  if (number < 0) return;  // a bar of negative width is no bar
  const uint32_t columns = RowColumns(e);
  const uint32_t room = e.Column < columns ? columns - e.Column : 0;
  e.GlyphWidth = std::min(static_cast<uint32_t>(number), room);
  e.PlotBar();
  e.Column += static_cast<uint32_t>(number);
  if (e.Trace) [[unlikely]] {
    constexpr uint32_t kCodeBytes = 2 + markup::ArgumentBytes(markup::kBar);
    e.Trace->Drawn(e, LayoutReport::Drawn::Kind::Bar, 0, e.TextIndex - kCodeBytes,
                   static_cast<uint32_t>(number), e.GlyphWidth);
  }
  RecordColumn(e);
}

// "$H" (kind 0, the time) and "$N" (kind 1, the date), whole or in part.
// Characters that do not fit are dropped, not carried to the next line.
void Clock(Tsiml& e, int kind, uint8_t v) {
  e.FormatClock(kind, e.ClockText);
  const std::optional<markup::ClockPart> part = markup::ClockPartOf(kind, v);
  if (!part) return;
  for (int p = part->first; p <= part->last; ++p) {
    e.RasterizeGlyph(static_cast<uint8_t>(e.ClockText[p]));
    e.Column += e.GlyphWidth;
    const bool fits = e.Column <= RowColumns(e);
    if (fits) e.PlotGlyph();
    RecordColumn(e);
    if (e.Trace) [[unlikely]] {
      constexpr uint32_t kCodeBytes = 2 + markup::ArgumentBytes(markup::kTime);
      e.Trace->Glyph(e, static_cast<uint8_t>(e.ClockText[p]), e.TextIndex - kCodeBytes);
      e.Trace->Drawn(e,
                     kind == 0 ? LayoutReport::Drawn::Kind::Time : LayoutReport::Drawn::Kind::Date,
                     static_cast<uint8_t>(e.ClockText[p]), e.TextIndex - kCodeBytes, e.GlyphWidth,
                     fits ? e.GlyphWidth : 0);
      if (!fits) e.Trace->ClockDropped(e, e.ClockText[p], e.TextIndex - kCodeBytes);
    }
  }
}

// "$I": the next character of a variable. One that does not fit is inserted
// again, with its code, at the start of the next line.
void Insert(Tsiml& e, uint8_t x) {
  const uint8_t n = markup::VariableOf(x);
  if (n >= kVariableCount) return;  // only variables 0 to 9 exist
  uint8_t& uses = e.VariableUses[n];
  if (uses >= markup::kVariableUsesPerPass) return;
  // Back to the '$': the code, its letter and its argument are read again.
  constexpr uint32_t kCodeBytes = 2 + markup::ArgumentBytes(markup::kInsert);
  if (e.Trace) [[unlikely]]
    e.Trace->Variable(e, n, e.TextIndex - kCodeBytes);
  const uint8_t g = e.Variables[n][uses];
  ++uses;
  if (!GlyphStep(e, g, kCodeBytes, n)) --uses;
}

// "$M": the first moving section of a text is handed to the moving-text
// thread, which draws it from then on; every later pass skips it.
Flow Moving(Tsiml& e) {
  if (e.MoveSeen > 0) return Flow::Go;
  if (e.MoveIdle.load() != 0) {
    const uint32_t codeAt = e.TextIndex - 2;
    std::memset(e.MoveText, ' ', sizeof e.MoveText);
    const markup::MovingSection section =
        markup::ReadMovingSection(e.TextBuffer, kTextSize, e.TextIndex, e.MoveText);
    if (e.Trace) [[unlikely]] {
      for (uint32_t i = 0; i < section.length; ++i)
        e.Trace->Glyph(e, e.MoveText[i], e.TextIndex - 2);
    }
    e.TextIndex = section.resume;
    e.MoveResume = e.TextIndex;
    e.RasterizeGlyph(' ');
    const uint32_t columns = RowColumns(e);
    // Enough spaces after the section for it to leave the row; a font with
    // no space width still gives one space per column.
    const uint32_t length = section.length + columns / std::max<uint32_t>(e.GlyphWidth, 1) + 1;
    uint32_t column = e.LineColumn[e.LineIndex];
    if (FontIsTall(e)) column = std::max(column, e.LineColumn[e.LineIndex + 1]);
    // The section must start on the row, or the painter would write past it.
    e.MoveColumn = std::min(column, columns);
    if (e.Trace) [[unlikely]]
      e.Trace->Moving(e, e.MoveText, section.length, codeAt);
    e.StartMovingText(e.MoveText, length);
  } else {
    e.TextIndex = e.MoveResume;
  }
  ++e.MoveSeen;
  return LineChange(e);
}

}  // namespace

Flow HandleCode(Tsiml& e) {
  const uint8_t letter = ReadByte(e);
  uint8_t argument[markup::kMostArgumentBytes]{};
  for (int i = 0; i < markup::ArgumentBytes(letter); ++i) argument[i] = ReadByte(e);
  switch (letter) {
    case markup::kInk: return Ink(e, argument[0]);
    case markup::kFlash: e.Attr.Flash = markup::FlashOf(argument[0]); break;
    case markup::kPaper: e.Attr.Paper = markup::PaperOf(argument[0]); break;
    case markup::kFont: ChangeFont(e, argument[0]); break;
    case markup::kBar: Bar(e, argument); break;
    case markup::kTime: Clock(e, 0, argument[0]); break;
    case markup::kDate: Clock(e, 1, argument[0]); break;
    case markup::kInsert: Insert(e, argument[0]); break;
    case markup::kMoving: return Moving(e);
    default: break;  // any other byte: the code is consumed and does nothing
  }
  return Flow::Go;
}

}  // namespace layout
