#include "ExplainJson.h"

#include <nlohmann/json.hpp>

#include "ShownText.h"

namespace explain {

std::string PacketJson(const Explanation& x, std::span<const uint8_t> packet,
                       const PacketRecord& record) {
  // ordered_json keeps the members in the order written here, the order
  // readers of /packets.json have always seen.
  using Json = nlohmann::ordered_json;
  std::string hex;
  hex.reserve(2 * packet.size());
  for (uint8_t b : packet) hex += Hex2(b);

  Json pieces = Json::array();
  for (const Piece& p : x.pieces)
    pieces.push_back({{"kind", PieceName(p.kind)},
                      {"at", p.at},
                      {"length", p.length},
                      {"written", p.written},
                      {"meaning", p.meaning},
                      {"draws", p.draws}});
  Json warnings = Json::array();
  for (const Warning& w : x.warnings)
    warnings.push_back({{"code", WarningName(w.code)},
                        {"message", w.message},
                        {"at", w.at ? Json(*w.at) : Json(nullptr)}});

  const Json out = {
      {"number", record.number},
      {"time", record.time},
      {"peer", record.peer},
      {"hex", hex},
      {"kind", x.command ? "command" : "text"},
      {"command",
       x.command ? Json(std::string("$") + static_cast<char>(x.commandLetter)) : Json(nullptr)},
      {"status", x.status},
      {"pieces", std::move(pieces)},
      {"warnings", std::move(warnings)},
  };
  // Bytes that are no UTF-8 (a sender's address never has any) become
  // U+FFFD instead of failing the whole answer.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace explain
