#pragma once
// A sign's snapshot with every LED dark, for tests that light LEDs of
// their own.
#include <cstddef>
#include <cstdint>

#include "EngineSnapshot.h"

// A snapshot of columns × lines × rows with every LED's colour code 0 in
// both flash phases; its other fields are their defaults.
inline EngineSnapshot BlankSnapshot(int columns, int lines, int rows) {
  EngineSnapshot s;
  s.columns = columns;
  s.lines = static_cast<uint8_t>(lines);
  s.rows = static_cast<uint8_t>(rows);
  s.ledsA.assign(static_cast<std::size_t>(columns) * lines * rows, 0);
  s.ledsB = s.ledsA;
  return s;
}
