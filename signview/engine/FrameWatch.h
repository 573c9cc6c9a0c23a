#pragma once
// Tells a tick which pixel lines of the frame buffer differ from what the
// last tick unpacked, so that a sign whose frames stay the same unpacks,
// paints and copies nothing, and one whose moving text changes a few lines
// unpacks and copies those alone: a copy of the bytes the planes are
// unpacked from, kept from the last look and compared with the frames now,
// line by line.
#include <cstddef>
#include <cstdint>
#include <vector>

class FrameWatch {
public:
  // Bit L: pixel line L (lines from kMostLines - 1 on share the last bit).
  using LineSet = uint64_t;
  static constexpr std::size_t kMostLines = 64;
  static constexpr LineSet kAllLines = ~LineSet{0};
  static bool Has(LineSet lines, std::size_t line) {
    return (lines >> (line < kMostLines ? line : kMostLines - 1) & 1) != 0;
  }

  // The phases are looked at in lines of lineBytes bytes.
  explicit FrameWatch(std::size_t lineBytes) : lineBytes_(lineBytes > 0 ? lineBytes : 1) {}

  // Whether the first bytes of the two flash phases differ from what the
  // last call saw (always true on the first call, after Forget, or when
  // bytes differs from the last call's); keeps them for the next call, and
  // which lines differed for ChangedLines. Both phases must hold at least
  // bytes bytes.
  bool Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes);

  // The lines in which the last call found a change, in either phase
  // (kAllLines when it was the first look).
  LineSet ChangedLines() const { return changedLines_; }

  // Whether the two phases were equal at the last call: then the flash
  // phase shown makes no difference to the picture.
  bool PhasesEqual() const { return unequalLines_ == 0; }

  // The next call counts as a change of every line.
  void Forget() { valid_ = false; }

private:
  std::size_t lineBytes_;
  std::vector<uint8_t> seen_;     // phase A's bytes, then phase B's
  std::vector<uint8_t> unequal_;  // per line: the phases differed in it
  std::size_t unequalLines_ = 0;
  LineSet changedLines_ = 0;
  bool valid_ = false;
};
