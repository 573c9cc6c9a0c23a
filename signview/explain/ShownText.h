#pragma once
// Packet bytes as a person reads them in a log line: Windows-1250
// characters as UTF-8, control bytes as \xNN, and '\' and '"' escaped so a
// quoted text stays readable.
#include <cstdint>
#include <span>
#include <string>

namespace explain {

// bytes shown; at most maxCharacters characters of them, then "…" (0: all).
std::string ShownBytes(std::span<const uint8_t> bytes, std::size_t maxCharacters = 0);
std::string ShownByte(uint8_t byte);
// Two upper-case hexadecimal digits: "0A".
std::string Hex2(uint8_t byte);

}  // namespace explain
