#pragma once
// An explained packet as log lines, written after the packet's own lines:
// one line per warning, "  ! text-cut: ...", and, when every packet is
// explained, its pieces as indented lines, "    [4] "$C2": ink green".
#include <string>
#include <vector>

#include "PacketExplanation.h"

namespace explain {

// "  ! " + the warning's name + ": " + its message.
std::string WarningLine(const Warning& warning);
// WarningLine of every warning, in order.
std::vector<std::string> WarningLines(const Explanation& x);
// "    [at] written: meaning" for every piece, in packet order.
std::vector<std::string> PieceLines(const Explanation& x);

}  // namespace explain
