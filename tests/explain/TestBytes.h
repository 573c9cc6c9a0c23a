#pragma once
// Packets for the explainer's tests.
#include <cstdint>
#include <string>
#include <vector>

namespace testbytes {

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Start byte, address, payload, end byte.
inline std::vector<uint8_t> Frame(const std::string& payload, uint8_t address = 0xFF) {
  const std::string bytes = std::string{'\x02', static_cast<char>(address)} + payload + '\x03';
  return {bytes.begin(), bytes.end()};
}

}  // namespace testbytes
