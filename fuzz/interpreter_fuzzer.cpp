// Arbitrary bytes through the interpreter and the layout, without painting:
// the mailbox, the packet interpreter, two layout passes per packet into the
// frame buffer (moving sections included: handed over, shifted and
// stepped). The window picture is left to paint_fuzzer, which makes it for
// the same inputs; leaving it out here makes an execution cheap enough for
// long runs. The packet explainer, which reads the same inputs, has a
// target of its own (explain_fuzzer) for the same reason.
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
  fuzzsign::EndInput(*sign);
  return 0;
}
