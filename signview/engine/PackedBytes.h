#pragma once
// Eight frame bytes at a time as one 64-bit word, byte p[b] in bits
// 8 b .. 8 b + 7 whatever the machine's byte order: the row-wise work of the
// moving text's paint and the planes' unpack. A 2-bit code shifted by at
// most 6 stays inside its byte, so codes move between a byte's bit pairs
// for eight bytes at once.
#include <bit>
#include <cstdint>
#include <cstring>

namespace packed {

inline constexpr uint64_t kLowPairs = 0x0303030303030303ull;  // bits 0-1 of every byte
inline constexpr uint64_t kEveryByte = 0x0101010101010101ull;

inline uint64_t ReverseBytes(uint64_t v) { return __builtin_bswap64(v); }

inline uint64_t Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = ReverseBytes(v);
  return v;
}

inline void Store8(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = ReverseBytes(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace packed
