#include "FrameWatch.h"

#include <cstring>

bool FrameWatch::Holds(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes) const {
  return valid_ && seen_.size() == 2 * bytes && std::memcmp(seen_.data(), phaseA, bytes) == 0 &&
         std::memcmp(seen_.data() + bytes, phaseB, bytes) == 0;
}

bool FrameWatch::Changed(const uint8_t* phaseA, const uint8_t* phaseB, std::size_t bytes) {
  if (Holds(phaseA, phaseB, bytes)) return false;
  seen_.resize(2 * bytes);
  if (bytes > 0) {
    std::memcpy(seen_.data(), phaseA, bytes);
    std::memcpy(seen_.data() + bytes, phaseB, bytes);
  }
  phasesEqual_ = bytes == 0 || std::memcmp(phaseA, phaseB, bytes) == 0;
  valid_ = true;
  return true;
}

void FrameWatch::Forget() { valid_ = false; }
