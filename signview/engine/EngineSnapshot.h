#pragma once
// What one tick of the engine showed and held, copied on the engine thread
// at the end of the tick, for views that look at the sign from outside
// (picture files, the HTTP view, the terminal).
#include <cstdint>
#include <cstring>
#include <vector>

#include "LocalDateTime.h"

struct EngineSnapshot {
  int32_t columns = 0;
  uint8_t lines = 0;
  uint8_t rows = 0;
  bool color = false;
  uint8_t flashPhase = 0;  // 1: phase A shown, 0: phase B
  bool moving = false;     // a moving section runs
  uint64_t tick = 0;       // ticks run since the engine started
  // The tag of the last packet this engine took (PacketMailbox::Publish;
  // the intake's packet number), 0 before it took one. The tick that took
  // it laid it out before its snapshot, so its LEDs are the ones after it.
  uint64_t packetTag = 0;
  // The clock as the last layout pass that read it drew it ($H, $N).
  LocalDateTime clock;
  // False only when the LEDs of both phases are those of the engine's tick
  // before (an engine's first tick always counts as a change).
  bool ledsChanged = true;
  // False only when the tick shows the picture the tick before showed:
  // the same LEDs in the phase shown (the first tick always counts as a
  // change). The engine paints and presents the ticks where it is true,
  // others only when the platform asks for the picture again.
  bool shownChanged = true;
  // False only when the text and the variables are those of the engine's
  // tick before (the engine then leaves them as that tick copied them).
  bool textChanged = true;
  uint8_t text[1024]{};
  uint8_t variables[10][20]{};
  // Colour codes (0-3) of every shown LED in each flash phase, row by row
  // from the top: index (row × lines + line) × columns + column.
  std::vector<uint8_t> ledsA;
  std::vector<uint8_t> ledsB;

  // Copies every field of from but the LEDs (a field added to this struct
  // is added here too), and but the text and variables unless withText.
  void CopyAllButLeds(const EngineSnapshot& from, bool withText = true) {
    columns = from.columns;
    lines = from.lines;
    rows = from.rows;
    color = from.color;
    flashPhase = from.flashPhase;
    moving = from.moving;
    tick = from.tick;
    packetTag = from.packetTag;
    clock = from.clock;
    ledsChanged = from.ledsChanged;
    shownChanged = from.shownChanged;
    textChanged = from.textChanged;
    if (!withText) return;
    std::memcpy(text, from.text, sizeof text);
    std::memcpy(variables, from.variables, sizeof variables);
  }

  uint8_t Led(bool phaseA, int row, int line, int column) const {
    const auto& leds = phaseA ? ledsA : ledsB;
    return leds[(static_cast<std::size_t>(row) * lines + line) * columns + column];
  }
};
