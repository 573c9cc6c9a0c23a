#pragma once
// The sign the packet fuzzers feed: an engine per geometry, made and
// started once and brought back to the start-up state for every input (a
// fresh engine object and its planes each time would cost far more than the
// work under test), and the packets of an input handed to it one by one.
//
// Input: byte 0 picks the columns, byte 1 the lines, byte 2 the rows (low
// bits), the colour switch (0x80) and the clear mode (0x40); the rest is
// split into packets at each byte 0x1E, at most kMostPackets of them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <tuple>

#include "FuzzPlatform.h"
#include "Moving/TNasun.h"
#include "Tsiml.h"

namespace fuzzsign {

inline const char* const kColumns[] = {"96", "120", "128", "144", "192", "240"};
inline const char* const kLines[] = {"10", "16", "20"};
inline const char* const kRows[] = {"1", "2", "3", "4"};

struct Sign {
  FuzzPlatform platform;
  std::shared_ptr<Tsiml> engine = std::make_shared<Tsiml>(platform);
  bool started = false;
};

// The engine for the geometry that data (at least 3 bytes) chooses, in the
// state Begin leaves it in; nothing when it cannot start.
inline Sign* PrepareSign(const uint8_t* data) {
  static std::map<std::tuple<int, int, int>, std::unique_ptr<Sign>> signs;
  auto& slot = signs[{data[0] % 6, data[1] % 3, data[2] % 4}];
  if (!slot) slot = std::make_unique<Sign>();
  FuzzPlatform& platform = slot->platform;
  Tsiml* engine = slot->engine.get();
  platform.choices = {kColumns[data[0] % 6], kLines[data[1] % 3], kRows[data[2] % 4], false};
  platform.parameters = DeviceParameters{};
  if (!slot->started) {
    if (!engine->Begin()) return nullptr;
    slot->started = true;
  }
  engine->ColorEnabled = (data[2] & 0x80) ? 1 : 0;
  engine->ClearMode = (data[2] & 0x40) ? 76 : 0;
  engine->FlashPhase = 0;
  engine->PhaseTicks = engine->PhaseLimit = 0;
  engine->ClearFrames();
  engine->ShowStartUpText();
  engine->MoveIdle = 1;
  platform.started.clear();
  return slot.get();
}

// A few column steps of each moving section the layout handed over: the
// first characters fed in, and the strip painted once they are.
inline void StepMovingText(FuzzPlatform& platform) {
  for (auto& thread : platform.started) {
    auto* moving = static_cast<TNasun*>(thread.get());
    for (uint32_t i = 0; i < moving->TextLength && i < 3; ++i) {
      moving->RasterizeGlyph(moving->Text[i]);
      for (uint32_t j = 0; j < moving->GlyphWidth; ++j) moving->ShiftStrip(j);
    }
    moving->PaintStep();
  }
  platform.started.clear();
}

// The most packets an input holds: the last one runs to the input's end,
// 0x1E bytes and all. Four are enough for every sequence the interpreter
// cares about (parameters, a text, a moving text stopped by the next), and
// the bound keeps an execution short: each packet costs a layout pass over
// the whole display.
inline constexpr int kMostPackets = 4;

// Calls take(packet) for each packet of the input after its 3 choice bytes.
template <typename Take>
void ForEachPacket(const uint8_t* data, std::size_t size, Take take) {
  std::size_t start = 3;
  for (int packet = 1; start <= size; ++packet) {
    std::size_t end = start;
    while (end < size && (data[end] != 0x1E || packet == kMostPackets)) ++end;
    take(std::span<const uint8_t>(data + start, end - start));
    start = end + 1;
  }
}

// The interpreter's part of a tick for one packet: the mailbox, TakePacket
// (the interpreter) and a layout pass, which firstPass() makes. A pass that
// hands a moving section over is followed by a second one, which must then
// skip it.
template <typename FirstPass>
void InterpretAndLayOut(Sign& sign, std::span<const uint8_t> packet, FirstPass firstPass) {
  sign.platform.mailbox.Publish(packet);
  sign.engine->TakePacket();
  firstPass();
  if (sign.platform.started.empty()) return;
  StepMovingText(sign.platform);
  sign.engine->LayoutText();
  StepMovingText(sign.platform);
}

// The same with the engine's plain layout pass.
inline void InterpretAndLayOut(Sign& sign, std::span<const uint8_t> packet) {
  InterpretAndLayOut(sign, packet, [&] { sign.engine->LayoutText(); });
}

// Ends the input as the engine's end does: a moving section still known
// to the engine is let go, so an input frees what it allocated and
// libFuzzer need not run it again to look for a leak.
inline void EndInput(Sign& sign) { sign.engine->TerminateMovingText(); }

}  // namespace fuzzsign
