#pragma once
// Tells a tick which pixel lines of which slots of the frame buffer differ
// from what the last tick unpacked, so that a sign whose frames stay the
// same unpacks, paints and copies nothing, and one whose moving text
// changes a few lines of one slot unpacks and copies those alone: a copy of
// the bytes the planes are unpacked from, kept from the last look and
// compared with the frames now, line by line and bit pair by bit pair.
//
// A pixel line is two halves of bytes; slots 1-4 are the bit pairs of the
// first half's bytes, slots 5-8 those of the second half's (slots 1/5, 2/6,
// 3/7, 4/8 at shifts 0, 6, 4, 2).
#include <array>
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
  // The lines of each slot (index 0: slot 1).
  using SlotLines = std::array<LineSet, 8>;
  static constexpr SlotLines kAllSlots = {kAllLines, kAllLines, kAllLines, kAllLines,
                                          kAllLines, kAllLines, kAllLines, kAllLines};
  static constexpr SlotLines kNoSlots{};

  // The phases are looked at in lines of lineBytes bytes.
  explicit FrameWatch(std::size_t lineBytes) : lineBytes_(lineBytes > 1 ? lineBytes : 2) {}

  // Whether the first bytes of the two flash phases differ from what the
  // last call saw (always true on the first call, after Forget, or when
  // bytes differs from the last call's); keeps them for the next call, and
  // which lines of which slots differed for ChangedSlots. Both phases must
  // hold at least bytes bytes.
  bool Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes);
  // Changed when only lines firstLine .. lastLine can differ from what the
  // last call saw (a moving section painted them and nothing else wrote
  // the frames): the others are not looked at.
  bool Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes,
               std::size_t firstLine, std::size_t lastLine);

  // The lines of each slot in which the last call found a change, in either
  // phase (every line of every slot when it was the first look).
  const SlotLines& ChangedSlots() const { return changedSlots_; }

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
  SlotLines changedSlots_{};
  bool valid_ = false;
};
