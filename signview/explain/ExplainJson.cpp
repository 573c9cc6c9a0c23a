#include "ExplainJson.h"

#include "ShownText.h"

namespace explain {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20)
          out += "\\u00" + Hex2(c);
        else
          out += ch;
    }
  }
  return out + "\"";
}

namespace {
std::string Position(const std::optional<std::size_t>& at) {
  return at ? std::to_string(*at) : "null";
}
}  // namespace

std::string PacketJson(const Explanation& x, std::span<const uint8_t> packet,
                       const PacketRecord& record) {
  std::string hex;
  hex.reserve(packet.size() * 2);
  for (uint8_t b : packet) hex += Hex2(b);
  std::string out = "{\"number\":" + std::to_string(record.number) +
                    ",\"time\":" + JsonString(record.time) +
                    ",\"peer\":" + JsonString(record.peer) + ",\"hex\":\"" + hex +
                    "\",\"kind\":" + (x.command ? "\"command\"" : "\"text\"") + ",\"command\":" +
                    (x.command ? JsonString(std::string("$") + static_cast<char>(x.commandLetter))
                               : std::string("null")) +
                    ",\"status\":" + JsonString(x.status) + ",\"pieces\":[";
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const Piece& p = x.pieces[i];
    if (i > 0) out += ',';
    out += "{\"kind\":" + JsonString(PieceName(p.kind)) + ",\"at\":" + std::to_string(p.at) +
           ",\"length\":" + std::to_string(p.length) + ",\"written\":" + JsonString(p.written) +
           ",\"meaning\":" + JsonString(p.meaning) + ",\"draws\":" + (p.draws ? "true" : "false") +
           "}";
  }
  out += "],\"warnings\":[";
  for (std::size_t i = 0; i < x.warnings.size(); ++i) {
    const Warning& w = x.warnings[i];
    if (i > 0) out += ',';
    out += "{\"code\":" + JsonString(WarningName(w.code)) +
           ",\"message\":" + JsonString(w.message) + ",\"at\":" + Position(w.at) + "}";
  }
  return out + "]}";
}

}  // namespace explain
