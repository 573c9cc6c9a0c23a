// Warnings from the engine's first layout pass after a text: what it could
// not show, characters without a glyph, variables the text blanked.
#include <algorithm>

#include "Decoding.h"
#include "ExplainPacket.h"
#include "ShownText.h"

namespace explain {

using detail::Quoted;

// Copies the report's geometry into SignGeometry in the order it declares its fields: columns,
// lines, rows, colour.
SignGeometry GeometryOf(const LayoutReport& report) {
  return {report.columns, report.lines, report.rows, report.color};
}

// Without a packet number the message names "an earlier packet". The warning points at no byte,
// since it is about another packet as a whole.
Warning ReplacedWarning(std::optional<uint64_t> earlier) {
  std::string message = earlier ? "packet " + std::to_string(*earlier) : "an earlier packet";
  message += " still waited for the sign's next tick and this one replaced it: it is never shown";
  return {WarningCode::Replaced, message, std::nullopt};
}

Warning ReplacedByWarning(uint64_t replaced, uint64_t by) {
  return {WarningCode::Replaced,
          "packet " + std::to_string(replaced) + " is never shown: packet " + std::to_string(by) +
              " replaced it before the sign's next tick took it",
          std::nullopt};
}

// Joins a run of replaced packets into one warning. A count of 0 or 1 falls back to
// ReplacedByWarning with first and shown, and last is ignored. With count 3, first 4, last 6 and
// shown 7 it reads "3 packets, 4 to 6, are never shown: … the last by packet 7".
Warning ReplacedRunWarning(uint64_t count, uint64_t first, uint64_t last, uint64_t shown) {
  if (count <= 1) return ReplacedByWarning(first, shown);
  const std::string which =
      count == 2 ? "packets " + std::to_string(first) + " and " + std::to_string(last)
                 : std::to_string(count) + " packets, " + std::to_string(first) + " to " +
                       std::to_string(last) + ",";
  return {WarningCode::Replaced,
          which +
              " are never shown: each was replaced by the next before the sign's next tick took "
              "it, the last by packet " +
              std::to_string(shown),
          std::nullopt};
}

namespace {

// Bytes that a text draws as nothing but a space.
bool Blank(uint8_t b) { return b == ' ' || b == 0x00 || b == 0x03 || b == 0xA0; }

// Columns × lines × rows, such as "96 × 10 × 1".
std::string GeometryText(const LayoutReport& r) {
  return std::to_string(r.columns) + " × " + std::to_string(r.lines) + " × " +
         std::to_string(r.rows);
}

// True when piece, from packet byte `from` on, puts more than spaces on the
// display.
bool DrawsFrom(const Piece& piece, const detail::PacketView& p, std::size_t from) {
  // A code or moving section counts only when it draws and starts at or after from. A run of
  // characters counts when any of its bytes at or after from is not blank.
  if (piece.kind != PieceKind::Characters) return piece.draws && piece.at >= from;
  for (std::size_t i = std::max(from, piece.at); i < piece.at + piece.length; ++i)
    if (!Blank(p.At(i))) return true;
  return false;
}

// Packet byte of text position `position`.
std::size_t PacketByte(uint32_t position) { return std::size_t{position} + packets::kPayloadAt; }

}  // namespace

void AddLayoutWarnings(Explanation& x, std::span<const uint8_t> packet,
                       const LayoutReport& report) {
  // Command packets, and reports that are not about a text, get no layout warnings.
  if (!report.text || x.command) return;
  const detail::PacketView p(packet);
  const std::string on = " on " + GeometryText(report);

  // What the pass did not reach, when it had to stop at the last row.
  if (report.rowsFull) {
    // The cut runs from the byte where the pass stopped to the end of the last piece that still
    // draws from there. Trailing spaces alone give no warning, and a run that began before the
    // stop is quoted only from the stop on.
    const std::size_t from = PacketByte(report.stoppedAt);
    std::size_t to = from;
    for (const Piece& piece : x.pieces)
      if (piece.at + piece.length > from && DrawsFrom(piece, p, from))
        to = std::max(to, piece.at + piece.length);
    if (to > from)
      x.warnings.push_back({WarningCode::TextCut,
                            Quoted(p.Bytes(from, to), 40) + " after row " +
                                std::to_string(report.shownRows) + " did not fit" + on,
                            from});
  }
  for (const LayoutReport::DroppedClock& clock : report.droppedClock) {
    const std::size_t at = PacketByte(clock.at);
    // The clock code's three packet bytes: its '$', its letter and its argument byte.
    const uint8_t code[] = {p.At(at), p.At(at + 1), p.At(at + 2)};
    const auto* dropped = reinterpret_cast<const uint8_t*>(clock.characters.data());
    x.warnings.push_back({WarningCode::TextCut,
                          Quoted({dropped, clock.characters.size()}) + " of " + Quoted(code) +
                              " did not fit at the end of row " +
                              std::to_string((clock.line + 1) / 2) + on +
                              " and is dropped, not carried to the next line",
                          at});
  }

  // Without a font every character is blank, so this one warning takes the place of the per-glyph
  // warnings, which are not listed.
  if (!report.fontLoaded) {
    x.warnings.push_back(
        {WarningCode::MissingGlyph,
         "no font file for " + std::to_string(report.lines) + " lines was read: no character shows",
         std::nullopt});
  } else {
    for (const LayoutReport::EmptyGlyph& glyph : report.emptyGlyphs)
      x.warnings.push_back({WarningCode::MissingGlyph,
                            Quoted(ShownByte(glyph.code)) + " (" + Hex2(glyph.code) +
                                ") has no glyph in font " + std::to_string(glyph.font) +
                                ": it shows as nothing",
                            PacketByte(glyph.at)});
  }

  // at is the '$' of the "$I" code, and at + 2 is its argument byte, which the message shows after
  // "$I".
  for (const LayoutReport::BlankVariable& variable : report.blankVariables) {
    const std::size_t at = PacketByte(variable.at);
    x.warnings.push_back({WarningCode::EmptyVariable,
                          "\"$I" + ShownByte(p.At(at + 2)) +
                              "\" shows a space: a new text blanks all ten variables, so send $Z "
                              "for variable " +
                              std::to_string(variable.number) + " after the text",
                          at});
  }
}

}  // namespace explain
