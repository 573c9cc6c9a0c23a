/*
 * Finds a packet's command rule, turns a packet that is no command into text, and measures a "$Z"
 * value, by the constants of the packet rules.
 */
#include "PacketRules.h"

#include <cstring>

namespace packets {

const CommandRule* CommandOf(const uint8_t* packet, std::size_t size) {
  // Checking size first keeps both byte reads inside the packet; a packet of three bytes or fewer
  // is a text.
  if (size <= kLetterAt || packet[kPayloadAt] != '$') return nullptr;
  for (const CommandRule& rule : kCommands)
    if (rule.letter == packet[kLetterAt]) return &rule;
  return nullptr;
}

void TextOfPacket(const uint8_t (&packet)[kKeptBytes], uint8_t (&text)[kKeptBytes]) {
  std::memset(text, 0, kKeptBytes);
  std::memcpy(text, packet + kPayloadAt, kKeptBytes - kPayloadAt);
}

std::size_t ValueLength(const uint8_t* value, std::size_t available) {
  std::size_t count = 0;
  while (count < kMostValueBytes && count < available && value[count] != 0x03) ++count;
  return count;
}

}  // namespace packets
