/*
 * Finds the packet a layout report names in the history, explains its bytes with the report's
 * geometry and layout warnings, and turns that explanation into log lines as the two switches ask.
 * The explanation is stored back in the history only after the lines are built.
 */
#include "PacketExplainer.h"

#include <memory>
#include <span>

#include "ExplainFormat.h"
#include "ExplainPacket.h"
#include "PacketHistory.h"

std::vector<std::pair<LogKind, std::string>> PacketExplainer::Explain(const LayoutReport& report) {
  const std::optional<HistoryPacket> packet = history_.Find(report.packetTag);
  if (!packet) return {};
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(packet->bytes.constData()),
                               static_cast<std::size_t>(packet->bytes.size()));
  auto x = std::make_shared<explain::Explanation>(
      explain::ExplainPacket(bytes, explain::GeometryOf(report)));
  // The layout warnings join the explanation before it is shared through the history, which keeps
  // it as const from then on.
  explain::AddLayoutWarnings(*x, bytes, report);

  std::vector<std::pair<LogKind, std::string>> lines;
  if (ShowWarnings()) {
    if (packet->replacedCount > 0)
      lines.emplace_back(LogKind::kWarning, explain::WarningLine(explain::ReplacedRunWarning(
                                                packet->replacedCount, packet->firstReplaced,
                                                packet->lastReplaced, packet->number)));
    for (std::string& line : explain::WarningLines(*x))
      lines.emplace_back(LogKind::kWarning, std::move(line));
  }
  if (ExplainPackets())
    for (std::string& line : explain::PieceLines(*x))
      lines.emplace_back(LogKind::kPiece, std::move(line));
  // The number is the report's tag, since Find matched on it; when the packet has been evicted
  // since Find, the explanation is dropped.
  history_.SetExplanation(packet->number, std::move(x));
  return lines;
}
