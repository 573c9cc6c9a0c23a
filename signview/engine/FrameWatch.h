#pragma once
// Tells a tick whether the frame buffer differs from what the last tick
// unpacked, so that a sign whose frames stay the same unpacks, paints and
// copies nothing: a copy of the bytes the planes are unpacked from, kept
// from the last look and compared with the frames now.
#include <cstddef>
#include <cstdint>
#include <vector>

class FrameWatch {
public:
  // Whether the first bytes of the two flash phases differ from what the
  // last call saw (always true on the first call, after Forget, or when
  // bytes differs from the last call's); keeps them for the next call.
  // Both phases must hold at least bytes bytes.
  bool Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes);

  // Whether the phases hold what the last call saw (false before the
  // first call and after Forget). Keeps nothing.
  bool Holds(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes) const;

  // Whether the two phases were equal at the last call that saw a change:
  // then the flash phase shown makes no difference to the picture.
  bool PhasesEqual() const { return phasesEqual_; }

  // The next call counts as a change.
  void Forget();

private:
  std::vector<uint8_t> seen_;  // phase A's bytes, then phase B's
  bool valid_ = false;
  bool phasesEqual_ = false;
};
