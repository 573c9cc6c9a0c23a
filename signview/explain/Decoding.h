#pragma once
// Shared by the parts of the explainer: the packet as the sign reads it,
// and the helpers that word what it finds. Internal.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "PacketExplanation.h"
#include "PacketRules.h"

namespace explain::detail {

class PacketView {
public:
  explicit PacketView(std::span<const uint8_t> bytes);
  // Bytes of the packet.
  std::size_t Size() const { return bytes_.size(); }
  // Byte i as the sign reads it: the packet's byte, or 0x00 past the packet
  // and past the bytes the sign keeps.
  uint8_t At(std::size_t i) const { return i < packets::kKeptBytes ? copy_[i] : 0; }
  // True when byte i came with the packet and the sign keeps it.
  bool Kept(std::size_t i) const { return i < bytes_.size() && i < packets::kKeptBytes; }
  // The packet's bytes from..to (clamped to the packet).
  std::span<const uint8_t> Bytes(std::size_t from, std::size_t to) const;
  const uint8_t (&Copy() const)[packets::kKeptBytes] { return copy_; }
  // The first 0x03 of the packet at or after from.
  std::optional<std::size_t> FindEndByte(std::size_t from) const;

private:
  std::span<const uint8_t> bytes_;
  uint8_t copy_[packets::kKeptBytes]{};
};

// Findings of the kind-specific parts, merged by ExplainPacket.
struct Findings {
  std::vector<Piece> pieces;
  std::vector<Warning> warnings;
  std::optional<std::size_t> endByte;
  // Bytes after the end byte: drawn (text) or not read (command).
  bool drawsAfterEnd = false;
  // Text positions of moving sections: a zero byte there ends the section.
  std::vector<std::pair<std::size_t, std::size_t>> movingSections;
};

void ExplainCommand(const PacketView& p, const packets::CommandRule& rule, Findings& f);
void ExplainText(const PacketView& p, const SignGeometry& sign, Findings& f);

// '"' + shown bytes + '"'.
std::string Quoted(std::span<const uint8_t> bytes, std::size_t maxCharacters = 0);
std::string Quoted(const std::string& shown);
// "1 byte", "3 bytes".
std::string Count(std::size_t n, const char* one, const char* many);
// Colour names of the colour codes 0-3.
const char* ColourName(int code);

}  // namespace explain::detail
