#include "ExplainFormat.h"

namespace explain {

std::string WarningLine(const Warning& warning) {
  return std::string("  ! ") + WarningName(warning.code) + ": " + warning.message;
}

std::vector<std::string> WarningLines(const Explanation& x) {
  std::vector<std::string> lines;
  lines.reserve(x.warnings.size());
  for (const Warning& w : x.warnings) lines.push_back(WarningLine(w));
  return lines;
}

std::vector<std::string> PieceLines(const Explanation& x) {
  std::vector<std::string> lines;
  lines.reserve(x.pieces.size());
  for (const Piece& piece : x.pieces) {
    // Single bytes of the frame and a command's arguments are shown in hex;
    // texts, codes and ignored bytes in quotes.
    const bool hex =
        piece.kind == PieceKind::Start || piece.kind == PieceKind::Address ||
        piece.kind == PieceKind::EndByte ||
        (piece.kind == PieceKind::Argument && piece.length <= 1 && piece.written.size() == 2);
    const std::string written = hex ? piece.written : "\"" + piece.written + "\"";
    lines.push_back("    [" + std::to_string(piece.at) + "] " + written + ": " + piece.meaning);
  }
  return lines;
}

}  // namespace explain
