#pragma once
// One explained packet as the JSON object that the HTTP view serves in
// /packets.json:
//   {"number":N,"time":"2026-03-05T07:08:09.123","peer":"127.0.0.1:40000",
//    "hex":"02FF414203","kind":"text"|"command","command":"$G"|null,
//    "status":"Write Data","pieces":[...],"warnings":[...]}
// A piece is {"kind":"code","at":4,"length":3,"written":"$C2",
// "meaning":"ink green","draws":false}; a warning is {"code":"text-cut",
// "message":"...","at":6|null}. Plain C++, UTF-8.
#include <cstdint>
#include <span>
#include <string>

#include "PacketExplanation.h"

namespace explain {

// What the intake knows of a packet besides its bytes.
struct PacketRecord {
  uint64_t number = 0;  // the intake's packet number
  std::string time;     // local arrival time, "2026-03-05T07:08:09.123"
  std::string peer;     // "127.0.0.1:40000"
};

// The object for packet (its bytes as received) explained as x.
std::string PacketJson(const Explanation& x, std::span<const uint8_t> packet,
                       const PacketRecord& record);

}  // namespace explain
