#pragma once
// The packet explainer: what the sign makes of a packet, read by the same
// rules the interpreter and the layout work by (PacketRules.h,
// MarkupRules.h), and the mistakes in it that the bytes alone show.
#include <span>

#include "LayoutReport.h"
#include "PacketExplanation.h"

namespace explain {

// Explains packet (the bytes one receive delivered, any length; every
// length is checked). Warnings: no-start-byte, no-end-byte, after-end-byte,
// too-long, zero-byte, unknown-code, masked-argument, literal-in-moving.
Explanation ExplainPacket(std::span<const uint8_t> packet, const SignGeometry& sign);

// Adds what the engine's first layout pass after the packet found (the
// engine's report for this packet): text-cut, missing-glyph and
// empty-variable. packet is the packet that x explains. Nothing is added
// for a command's report.
void AddLayoutWarnings(Explanation& x, std::span<const uint8_t> packet, const LayoutReport& report);

// The warning of a packet that replaced an earlier one in the mailbox
// before the sign's next tick took it; earlier is that packet's number,
// when known.
Warning ReplacedWarning(std::optional<uint64_t> earlier);

// The warning of packet `replaced` itself, which packet `by` replaced in
// the mailbox before the sign's next tick took it: it is never shown.
// Both are the intake's packet numbers.
Warning ReplacedByWarning(uint64_t replaced, uint64_t by);

// One warning for `count` packets in a row (count >= 1), the first
// numbered `first` and the last `last`, each replaced in the mailbox by the
// next before the sign's next tick took it, until packet `shown` was taken.
// For one packet it is ReplacedByWarning(first, shown).
Warning ReplacedRunWarning(uint64_t count, uint64_t first, uint64_t last, uint64_t shown);

// The sign a layout report was made on.
SignGeometry GeometryOf(const LayoutReport& report);

}  // namespace explain
