// Arbitrary bytes through the whole road of a packet, painting included:
// the interpreter and the layout as in interpreter_fuzzer, then the planes,
// the flash phase and the window picture of what the packets left, as one
// tick paints it (the picture once per input: it is the costly step).
//
// Input: see FuzzSign.h.
#include "FuzzSign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzzsign::Sign* sign = fuzzsign::PrepareSign(data);
  if (sign == nullptr) return 0;
  fuzzsign::ForEachPacket(data, size, [&](std::span<const uint8_t> packet) {
    fuzzsign::InterpretAndLayOut(*sign, packet);
  });
  Tsiml* engine = sign->engine.get();
  engine->UnpackPlanes();
  engine->StepFlashPhase();
  engine->PaintRows();
  engine->TakeSnapshot();
  fuzzsign::EndInput(*sign);
  return 0;
}
