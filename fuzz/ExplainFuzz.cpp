/*
 * Runs the engine's recorded layout pass under its frame lock, then explains the packet with that
 * pass's report and renders every output form, trapping when a piece reaches past the packet or a
 * non-empty packet renders no text.
 */
#include "ExplainFuzz.h"

#include "ExplainFormat.h"
#include "ExplainJson.h"
#include "ExplainPacket.h"
#include "Tsiml.h"

void ExplainTakenPacket(Tsiml& engine, std::span<const uint8_t> packet) {
  {
    std::lock_guard lock(engine.FrameLock);
    engine.BeginLayoutReport();
    engine.LayoutText();
    engine.EndLayoutReport();
  }
  const LayoutReport& report = engine.LastReport();
  explain::Explanation x = explain::ExplainPacket(packet, explain::GeometryOf(report));
  explain::AddLayoutWarnings(x, packet, report);
  x.warnings.push_back(explain::ReplacedWarning(report.packetTag));
  // Only the total length of the outputs matters here; the check at the end uses it to see whether
  // any text came out.
  std::size_t characters = 0;
  for (const auto& line : explain::WarningLines(x)) characters += line.size();
  for (const auto& line : explain::PieceLines(x)) characters += line.size();
  characters += explain::PacketJson(x, packet, {report.packetTag, "t", "p"}).size();
  // Every piece lies inside the packet, and the lines exist.
  for (const auto& piece : x.pieces)
    if (piece.length > 0 && piece.at + piece.length > packet.size()) __builtin_trap();
  if (characters == 0 && !packet.empty()) __builtin_trap();
}
