// Arbitrary bytes through the interpreter, the layout and the packet
// explainer: the mailbox, the packet interpreter, the recorded layout pass
// a tick makes after a new packet, and the explainer on that packet with
// the pass's report (pieces, warnings, log lines, JSON); a second pass after
// one that handed a moving section over. The inputs are those of
// interpreter_fuzzer; the explainer costs more than the interpreter and the
// layout together, so it runs in a target of its own.
//
// Input: see FuzzSign.h.
#include "ExplainFuzz.h"
#include "FuzzSign.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  fuzzsign::Sign* sign = fuzzsign::PrepareSign(data);
  if (sign == nullptr) return 0;
  fuzzsign::ForEachPacket(data, size, [&](std::span<const uint8_t> packet) {
    fuzzsign::InterpretAndLayOut(*sign, packet, [&] { ExplainTakenPacket(*sign->engine, packet); });
  });
  fuzzsign::EndInput(*sign);
  return 0;
}
