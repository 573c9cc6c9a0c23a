#include "ExplainJson.h"

#include "ShownText.h"

namespace explain {

namespace {

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += Hex2(c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Appends ",\"name\":" (no comma before the first member).
void Name(std::string& out, const char* name, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += name;
  out += "\":";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::string PacketJson(const Explanation& x, std::span<const uint8_t> packet,
                       const PacketRecord& record) {
  std::string out;
  out.reserve(256 + 2 * packet.size() + 160 * x.pieces.size() + 160 * x.warnings.size());
  out += '{';
  Name(out, "number", true);
  out += std::to_string(record.number);
  Name(out, "time");
  AppendJsonString(out, record.time);
  Name(out, "peer");
  AppendJsonString(out, record.peer);
  Name(out, "hex");
  out += '"';
  for (uint8_t b : packet) out += Hex2(b);
  out += '"';
  Name(out, "kind");
  out += x.command ? "\"command\"" : "\"text\"";
  Name(out, "command");
  if (x.command)
    AppendJsonString(out, std::string("$") + static_cast<char>(x.commandLetter));
  else
    out += "null";
  Name(out, "status");
  AppendJsonString(out, x.status);

  Name(out, "pieces");
  out += '[';
  for (std::size_t i = 0; i < x.pieces.size(); ++i) {
    const Piece& p = x.pieces[i];
    if (i > 0) out += ',';
    out += '{';
    Name(out, "kind", true);
    AppendJsonString(out, PieceName(p.kind));
    Name(out, "at");
    out += std::to_string(p.at);
    Name(out, "length");
    out += std::to_string(p.length);
    Name(out, "written");
    AppendJsonString(out, p.written);
    Name(out, "meaning");
    AppendJsonString(out, p.meaning);
    Name(out, "draws");
    out += p.draws ? "true" : "false";
    out += '}';
  }
  out += ']';

  Name(out, "warnings");
  out += '[';
  for (std::size_t i = 0; i < x.warnings.size(); ++i) {
    const Warning& w = x.warnings[i];
    if (i > 0) out += ',';
    out += '{';
    Name(out, "code", true);
    AppendJsonString(out, WarningName(w.code));
    Name(out, "message");
    AppendJsonString(out, w.message);
    Name(out, "at");
    out += w.at ? std::to_string(*w.at) : "null";
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace explain
