// Arbitrary bytes through the interpreter and the layout, without painting:
// the mailbox, the packet interpreter, two layout passes per packet into the
// frame buffer (moving sections included: handed over, shifted and
// stepped). The window picture is left to paint_fuzzer, which makes it for
// the same inputs; leaving it out here makes an execution cheap enough for
// long runs.
//
// Input: see FuzzSign.h.
#include "FuzzSign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzzsign::Sign* sign = fuzzsign::PrepareSign(data);
  if (sign == nullptr) return 0;
  fuzzsign::ForEachPacket(data, size, [&](std::span<const uint8_t> packet) {
    // Readers of packet bytes that the engine gains besides the
    // interpreter (a packet decoder) are called here on the same bytes,
    // before the packet goes its way through the interpreter.
    fuzzsign::InterpretAndLayOut(*sign, packet);
  });
  fuzzsign::EndInput(*sign);
  return 0;
}
