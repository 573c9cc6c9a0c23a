/*
 * Turns the drawn list of one recorded layout pass into the rows a person sees, and then into
 * JSON. Characters that follow each other with the same kind, line and look are gathered into
 * runs. EndRun trims their blank ends and lists what is left, while bars and the moving section
 * become items of their own. Items are then ordered by row, keeping the draw order inside a row,
 * and the text the pass never reached is added as the cut. ShownLayoutOf runs such a pass on a
 * sign of its own, and ShownJson writes a layout out with one object per row.
 */
#include "ShownLayout.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "CodePage1250.h"
#include "ExplainJson.h"
#include "Utf8.h"
#include "explain/ExplainingSign.h"

namespace explain {

namespace {

// text as a JSON string; bytes that are no UTF-8 become U+FFFD.
std::string JsonString(const std::string& text) {
  // The output is compact and not ASCII-escaped. Bytes that are not UTF-8 are replaced instead of
  // making dump throw.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

using Drawn = LayoutReport::Drawn;

ShownItem::Kind KindOf(Drawn::Kind kind) {
  switch (kind) {
    case Drawn::Kind::Character: return ShownItem::Kind::Text;
    case Drawn::Kind::Variable: return ShownItem::Kind::Variable;
    case Drawn::Kind::Time: return ShownItem::Kind::Time;
    case Drawn::Kind::Date: return ShownItem::Kind::Date;
    case Drawn::Kind::Bar: return ShownItem::Kind::Bar;
    case Drawn::Kind::Moving: return ShownItem::Kind::Moving;
  }
  return ShownItem::Kind::Text;
}

const char* KindName(ShownItem::Kind kind) {
  switch (kind) {
    case ShownItem::Kind::Text: return "text";
    case ShownItem::Kind::Variable: return "variable";
    case ShownItem::Kind::Time: return "time";
    case ShownItem::Kind::Date: return "date";
    case ShownItem::Kind::Bar: return "bar";
    case ShownItem::Kind::Moving: return "moving";
  }
  return "text";
}

const char* ColourName(uint8_t code) {
  static const char* const kNames[] = {"dark", "red", "green", "yellow"};
  // Only the low two bits pick the name, so every code maps to one of the four.
  return kNames[code & 3];
}

void AppendCharacter(std::string& out, uint8_t code) { AppendUtf8(out, DecodeCp1250(code)); }

// A character whose glyph is blank by design: on dark paper it draws nothing.
bool Blank(uint8_t code) { return code == ' ' || code == 0x00 || code == 0xA0; }

// One drawn character of a run, kept until the run is trimmed.
struct Cell {
  uint8_t code;
  uint32_t column, width;
  bool missing;
};

// Whether b goes on the run that a began: same kind, place and look, and
// right after it.
bool SameRun(const Drawn& a, const Drawn& b, uint32_t end) {
  // b must start at the column where the run ends. A gap, an overlap, or any change of attribute
  // or variable starts a new run.
  return a.kind == b.kind && a.line == b.line && a.tall == b.tall && a.ink == b.ink &&
         a.paper == b.paper && a.flash == b.flash && a.font == b.font && a.variable == b.variable &&
         b.column == end;
}

ShownItem ItemOf(const Drawn& d) {
  ShownItem item;
  item.kind = KindOf(d.kind);
  item.row = (d.line + 1) / 2;
  item.half = d.tall ? 0 : (d.line % 2 == 1 ? 1 : 2);
  item.ink = d.ink;
  item.paper = d.paper;
  item.flash = d.flash != 0;
  item.font = d.font;
  if (d.kind == Drawn::Kind::Variable) item.variable = d.variable;
  return item;
}

// Ends a run of cells: spaces at its ends on dark paper draw nothing and
// go, and a run left empty is not listed.
void EndRun(ShownLayout& shown, ShownItem item, std::vector<Cell>& cells) {
  std::size_t first = 0, last = cells.size();
  // Only text and variables on dark paper lose their blank ends. On any other paper a space shows
  // its paper and stays.
  const bool trims = item.paper == 0 &&
                     (item.kind == ShownItem::Kind::Text || item.kind == ShownItem::Kind::Variable);
  if (trims) {
    while (first < last && Blank(cells[first].code)) ++first;
    while (last > first && Blank(cells[last - 1].code)) --last;
  }
  // Characters of no width take no column.
  while (first < last && cells[first].width == 0) ++first;
  while (last > first && cells[last - 1].width == 0) --last;
  // A run with no cell left is not listed, and any clock characters it dropped are not listed
  // either.
  if (first < last) {
    item.firstColumn = cells[first].column;
    // Columns are inclusive: a last cell at column 30 with width 6 ends the item at 35.
    item.lastColumn = cells[last - 1].column + cells[last - 1].width - 1;
    for (std::size_t i = first; i < last; ++i) {
      AppendCharacter(item.text, cells[i].code);
      if (cells[i].missing) AppendCharacter(item.missing, cells[i].code);
    }
    shown.items.push_back(std::move(item));
  }
  cells.clear();
}

}  // namespace

ShownLayout ShownLayoutOfReport(const LayoutReport& report, std::span<const uint8_t> text) {
  ShownLayout shown;
  std::set<std::pair<uint8_t, uint8_t>> missing;  // font, code
  // Glyphs reported empty are keyed by font and code, so a character is marked missing only in the
  // font it was drawn in.
  for (const auto& e : report.emptyGlyphs) missing.emplace(e.font, e.code);

  std::vector<Cell> cells;
  std::optional<Drawn> runStart;
  ShownItem run;
  uint32_t runEnd = 0;
  // Ends the open run, if there is one. Bars, moving sections and the end of the list call it, so
  // a run never spans them.
  const auto flush = [&] {
    if (runStart) EndRun(shown, run, cells);
    runStart.reset();
  };
  for (const Drawn& d : report.drawn) {
    if (d.kind == Drawn::Kind::Bar) {
      flush();
      // A bar that shows no column is left out. lastColumn uses the width shown, and asked keeps
      // the width asked for.
      if (d.shownWidth == 0) continue;
      ShownItem bar = ItemOf(d);
      bar.firstColumn = d.column;
      bar.lastColumn = d.column + d.shownWidth - 1;
      bar.asked = d.width;
      shown.items.push_back(std::move(bar));
      continue;
    }
    if (d.kind == Drawn::Kind::Moving) {
      flush();
      ShownItem moving = ItemOf(d);
      for (char c : report.movingText) AppendCharacter(moving.text, static_cast<uint8_t>(c));
      moving.firstColumn = d.column;
      // A moving section of width 0 still takes its first column.
      moving.lastColumn = d.column + std::max<uint32_t>(d.width, 1) - 1;
      shown.items.push_back(std::move(moving));
      continue;
    }
    const bool clock = d.kind == Drawn::Kind::Time || d.kind == Drawn::Kind::Date;
    const bool fits = d.shownWidth == d.width;
    // A shown width that differs from the width means the character did not fit. Only time and
    // date characters are kept, as dropped.
    if (!fits && !clock) continue;  // laid out again on the next line
    // A new run starts at the first character that does not continue the open one. runEnd is the
    // column just after its last cell.
    if (!runStart || !SameRun(*runStart, d, runEnd)) {
      flush();
      runStart = d;
      run = ItemOf(d);
    }
    if (!fits) {
      // A clock character that did not fit is dropped, not carried on.
      AppendCharacter(run.dropped, d.code);
      continue;
    }
    cells.push_back({d.code, d.column, d.width, missing.count({d.font, d.code}) > 0});
    runEnd = d.column + d.width;
  }
  flush();
  // stable_sort keeps the draw order inside each row, and ShownJson relies on the items being
  // grouped by row.
  std::stable_sort(shown.items.begin(), shown.items.end(),
                   [](const ShownItem& a, const ShownItem& b) { return a.row < b.row; });

  // The cut runs from where the pass stopped to the first 0x00 or 0x03, or to the end of the
  // buffer. It is kept only if some byte in it is not blank.
  if (report.rowsFull && report.stoppedAt < text.size()) {
    std::size_t end = report.stoppedAt;
    while (end < text.size() && text[end] != 0x00 && text[end] != 0x03) ++end;
    std::string rest;
    bool drawsSomething = false;
    for (std::size_t i = report.stoppedAt; i < end; ++i) {
      AppendCharacter(rest, text[i]);
      drawsSomething = drawsSomething || !Blank(text[i]);
    }
    if (drawsSomething) {
      shown.cut = std::move(rest);
      shown.cutAt = report.stoppedAt;
    }
  }
  return shown;
}

std::optional<ShownLayout> ShownLayoutOf(const SignGeometry& sign,
                                         const std::vector<std::string>& fontDirectories,
                                         std::span<const uint8_t> text,
                                         std::span<const uint8_t> variables,
                                         const LocalDateTime& clock) {
  ExplainingSign offline(sign, fontDirectories);
  // Any value from Start means the engine did not start, and no layout is made.
  if (offline.Start()) return std::nullopt;
  const LayoutReport report = offline.LayOut(text, variables, clock);
  return ShownLayoutOfReport(report, text);
}

std::string ShownJson(const ShownLayout& shown, const SignGeometry& sign) {
  std::string out = "{\"columns\":" + std::to_string(sign.columns) +
                    ",\"lines\":" + std::to_string(sign.lines) +
                    ",\"rows\":" + std::to_string(sign.rows) +
                    ",\"color\":" + (sign.color ? "true" : "false") + ",\"shown\":[";
  // Rows start at 1, so row 0 means no row is open yet. The first item opens a row, and each
  // change of row closes the last one.
  int row = 0;
  for (const ShownItem& item : shown.items) {
    if (item.row != row) {
      if (row != 0) out += "]},";
      row = item.row;
      out += "{\"row\":" + std::to_string(row) + ",\"items\":[";
    } else {
      out += ',';
    }
    static const char* const kHalves[] = {"whole", "upper", "lower"};
    out += std::string("{\"kind\":\"") + KindName(item.kind) + "\",\"half\":\"" +
           kHalves[item.half] + "\"";
    // Bars carry no text, paper or font, but they add the width asked for.
    if (item.kind != ShownItem::Kind::Bar) out += ",\"text\":" + JsonString(item.text);
    out += std::string(",\"ink\":\"") + ColourName(item.ink) + "\"";
    if (item.kind != ShownItem::Kind::Bar)
      out += std::string(",\"paper\":\"") + ColourName(item.paper) + "\"";
    out += std::string(",\"flash\":") + (item.flash ? "true" : "false");
    if (item.kind != ShownItem::Kind::Bar) out += ",\"font\":" + std::to_string(item.font);
    out += ",\"columns\":[" + std::to_string(item.firstColumn) + "," +
           std::to_string(item.lastColumn) + "]";
    if (item.kind == ShownItem::Kind::Bar) out += ",\"width\":" + std::to_string(item.asked);
    if (item.variable >= 0) out += ",\"variable\":" + std::to_string(item.variable);
    if (!item.dropped.empty()) out += ",\"dropped\":" + JsonString(item.dropped);
    if (!item.missing.empty()) out += ",\"missing\":" + JsonString(item.missing);
    out += '}';
  }
  // Closes the last row. With no items, "shown" stays an empty array.
  if (row != 0) out += "]}";
  out += "],\"cut\":";
  if (shown.cut)
    out += "{\"at\":" + std::to_string(shown.cutAt) + ",\"text\":" + JsonString(*shown.cut) + "}";
  else
    out += "null";
  out += '}';
  return out;
}

}  // namespace explain
