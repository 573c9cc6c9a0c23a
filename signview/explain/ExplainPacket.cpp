// The frame of a packet and what is common to commands and texts: start
// byte, address, end byte, bytes after it, zero bytes, bytes the sign drops.
#include "ExplainPacket.h"

#include <algorithm>
#include <cstring>

#include "Decoding.h"
#include "ShownText.h"

namespace explain {

// The names that log lines and JSON use for warning codes; "?" is returned only for a value
// outside the enum.
const char* WarningName(WarningCode code) {
  switch (code) {
    case WarningCode::NoStartByte: return "no-start-byte";
    case WarningCode::NoEndByte: return "no-end-byte";
    case WarningCode::AfterEndByte: return "after-end-byte";
    case WarningCode::TooLong: return "too-long";
    case WarningCode::ZeroByte: return "zero-byte";
    case WarningCode::UnknownCode: return "unknown-code";
    case WarningCode::MaskedArgument: return "masked-argument";
    case WarningCode::TextCut: return "text-cut";
    case WarningCode::MissingGlyph: return "missing-glyph";
    case WarningCode::EmptyVariable: return "empty-variable";
    case WarningCode::LiteralInMoving: return "literal-in-moving";
    case WarningCode::Replaced: return "replaced";
  }
  return "?";
}

const char* PieceName(PieceKind kind) {
  switch (kind) {
    case PieceKind::Start: return "start";
    case PieceKind::Address: return "address";
    case PieceKind::Command: return "command";
    case PieceKind::Argument: return "argument";
    case PieceKind::Characters: return "characters";
    case PieceKind::Code: return "code";
    case PieceKind::Moving: return "moving";
    case PieceKind::EndByte: return "end-byte";
    case PieceKind::Ignored: return "ignored";
  }
  return "?";
}

namespace detail {

// bytes_ is a span and does not own the packet, so the packet must outlive the view; copy_ gets at
// most kKeptBytes, and the kept > 0 test keeps memcpy away from an empty span.
PacketView::PacketView(std::span<const uint8_t> bytes) : bytes_(bytes) {
  const std::size_t kept = std::min(bytes.size(), packets::kKeptBytes);
  if (kept > 0) std::memcpy(copy_, bytes.data(), kept);
}

// Clamps to first, then from, so any out-of-range pair gives an empty span: Bytes(5, 99) on 8
// bytes gives bytes 5 to 7.
std::span<const uint8_t> PacketView::Bytes(std::size_t from, std::size_t to) const {
  to = std::min(to, bytes_.size());
  from = std::min(from, to);
  return bytes_.subspan(from, to - from);
}

// Searches the whole packet, beyond kKeptBytes too, for the first 03 at or after from.
std::optional<std::size_t> PacketView::FindEndByte(std::size_t from) const {
  for (std::size_t i = from; i < bytes_.size(); ++i)
    if (bytes_[i] == 0x03) return i;
  return std::nullopt;
}

std::string Quoted(std::span<const uint8_t> bytes, std::size_t maxCharacters) {
  return "\"" + ShownBytes(bytes, maxCharacters) + "\"";
}

std::string Quoted(const std::string& shown) { return "\"" + shown + "\""; }

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// code & 3 keeps the low two bits, so every int picks one of the four names: 5 gives "red".
const char* ColourName(int code) {
  static const char* const names[] = {"dark", "red", "green", "yellow"};
  return names[code & 3];
}

}  // namespace detail

using detail::Count;
using detail::Quoted;

namespace {

// An empty packet gets only the no-start-byte warning and no pieces; a wrong start byte is still a
// piece, with a warning at 0; a one-byte packet has no address piece.
void AddFramePieces(const detail::PacketView& p, std::vector<Piece>& pieces,
                    std::vector<Warning>& warnings) {
  if (p.Size() == 0) {
    warnings.push_back({WarningCode::NoStartByte,
                        "the packet is empty: the sign takes it as an empty text and the display "
                        "goes blank",
                        std::nullopt});
    return;
  }
  const uint8_t start = p.At(0);
  pieces.push_back(
      {PieceKind::Start, 0, 1, Hex2(start),
       start == 0x02 ? "start byte" : "not the start byte 02; the sign does not look at it"});
  if (start != 0x02)
    warnings.push_back({WarningCode::NoStartByte,
                        "byte 0 is " + Hex2(start) +
                            ", not the start byte 02: the sign does not look at it, takes byte 1 "
                            "as the address and the payload from byte 2 on",
                        0});
  if (p.Size() > 1)
    pieces.push_back({PieceKind::Address, 1, 1, Hex2(p.At(1)),
                      "address " + std::to_string(p.At(1)) + " (the sign takes any address)"});
}

// The first zero byte before the end byte (or anywhere, without one).
void CheckZeroBytes(const detail::PacketView& p, const detail::Findings& f, bool command,
                    std::vector<Warning>& warnings) {
  // Zero bytes are counted up to the end byte, or the whole packet without one, and never past
  // kKeptBytes.
  const std::size_t end = std::min(f.endByte.value_or(p.Size()), packets::kKeptBytes);
  std::optional<std::size_t> first;
  std::size_t count = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (p.At(i) != 0x00) continue;
    if (!first) first = i;
    ++count;
  }
  if (!first) return;
  const std::size_t z = *first;
  std::string message =
      z == 1 ? "the address byte is 00: the log's dump line stops there and "
               "shows only \"02H,\""
             : "byte " + std::to_string(z) + " is 00: the log's dump line stops before it";
  // Zeros at 6 and 9 give one warning at 6 whose message adds "(2 zero bytes in all)".
  if (count > 1) message += " (" + Count(count, "zero byte", "zero bytes") + " in all)";
  // Only a zero in the payload gets a consequence: a command reads on, a text ends a moving
  // section covering it (from inclusive, to exclusive), and elsewhere it becomes a space.
  if (z >= packets::kPayloadAt) {
    bool inMoving = false;
    for (auto [from, to] : f.movingSections) inMoving = inMoving || (z >= from && z < to);
    if (command)
      message += "; the sign reads the whole packet";
    else if (inMoving)
      message += ", and it ends the moving section there";
    else
      message += ", and the sign draws it as a space";
  }
  warnings.push_back({WarningCode::ZeroByte, message, z});
}

}  // namespace

// Decides command or text from the kept copy, adds frame pieces, then the command's or text's
// findings, then checks the end byte, trailing bytes, length and zero bytes, and finally sorts
// pieces by position.
Explanation ExplainPacket(std::span<const uint8_t> packet, const SignGeometry& sign) {
  const detail::PacketView p(packet);
  Explanation x;
  x.size = packet.size();
  // CommandOf sees only the kept copy, so bytes past kKeptBytes cannot make a packet a command; a
  // packet matching no rule gets kWriteDataStatus.
  const packets::CommandRule* rule = packets::CommandOf(p.Copy(), packets::kKeptBytes);
  x.command = rule != nullptr;
  x.commandLetter = rule ? rule->letter : 0;
  x.status = rule ? rule->status : packets::kWriteDataStatus;

  std::vector<Warning> frameWarnings;
  AddFramePieces(p, x.pieces, frameWarnings);
  // An empty packet stops here with no findings, only the frame's no-start-byte warning.
  if (x.size == 0) {
    x.warnings = std::move(frameWarnings);
    return x;
  }

  detail::Findings f;
  if (rule)
    detail::ExplainCommand(p, *rule, f);
  else
    detail::ExplainText(p, sign, f);
  x.endByte = f.endByte;
  x.pieces.insert(x.pieces.end(), f.pieces.begin(), f.pieces.end());
  // A text's end byte is one of its pieces (a code may take it as an
  // argument); a command's is not read at all.
  if (rule && f.endByte && *f.endByte < packets::kKeptBytes)
    x.pieces.push_back({PieceKind::EndByte, *f.endByte, 1, "03", "end byte"});

  // End byte and what follows it.
  const std::size_t kept = std::min(x.size, packets::kKeptBytes);
  // No end-byte warning for a packet over kKeptBytes; such a packet gets the too-long warning
  // below.
  if (!f.endByte) {
    if (x.size <= packets::kKeptBytes)
      frameWarnings.push_back(
          {WarningCode::NoEndByte,
           rule ? std::string("no end byte 03 after the command: the sign carries it out anyway")
                : std::string("no end byte 03 after the text: the sign shows it anyway"),
           std::nullopt});
  } else if (*f.endByte + 1 < x.size) {
    // With the end byte at 5 in 8 bytes, from is 6 and after is 2.
    const std::size_t from = *f.endByte + 1;
    const std::size_t after = x.size - from;
    std::string message = Count(after, "byte follows", "bytes follow") + " the end byte";
    // A text draws the kept trailing bytes; a command, or trailing bytes lying wholly past
    // kKeptBytes, are not read, and only a command gets an ignored piece for the kept part.
    if (!rule && from < kept) {
      message += ", and the sign draws " + std::string(after == 1 ? "it" : "them") +
                 " as part of the text: " + Quoted(p.Bytes(from, kept), 40);
    } else {
      message += ": the sign does not read " + std::string(after == 1 ? "it" : "them");
      if (rule && from < kept)
        x.pieces.push_back({PieceKind::Ignored, from, kept - from,
                            ShownBytes(p.Bytes(from, kept), 40), "after the end byte: not read"});
    }
    frameWarnings.push_back({WarningCode::AfterEndByte, message, from});
  }

  // With 6 bytes past kKeptBytes, dropped is 6, and both the piece and the warning sit at
  // kKeptBytes.
  if (x.size > packets::kKeptBytes) {
    const std::size_t dropped = x.size - packets::kKeptBytes;
    x.pieces.push_back({PieceKind::Ignored, packets::kKeptBytes, dropped,
                        ShownBytes(p.Bytes(packets::kKeptBytes, x.size), 40),
                        "beyond the 1024 bytes the sign keeps: dropped"});
    frameWarnings.push_back({WarningCode::TooLong,
                             "the packet has " + std::to_string(x.size) +
                                 " bytes: the sign keeps the first 1024 and drops the other " +
                                 std::to_string(dropped) + ", from " +
                                 Quoted(p.Bytes(packets::kKeptBytes, x.size), 20) + " on",
                             packets::kKeptBytes});
  }
  CheckZeroBytes(p, f, rule != nullptr, frameWarnings);
  // stable_sort keeps the insertion order of pieces that share a position.
  std::stable_sort(x.pieces.begin(), x.pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.at < b.at; });

  // Frame warnings come first, then those of the command or text reading.
  x.warnings = std::move(frameWarnings);
  x.warnings.insert(x.warnings.end(), f.warnings.begin(), f.warnings.end());
  return x;
}

}  // namespace explain
