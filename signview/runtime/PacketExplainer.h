#pragma once
// What the log says after each packet the engine took, besides the lines
// the sign itself logs: the packet's warnings ("  ! text-cut: ..."), and
// its pieces when every packet is explained. The packet comes from the
// history by the tag in the engine's report; its explanation (with what
// the layout pass found) is kept there for the HTTP view.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "LayoutReport.h"
#include "LogKind.h"

class PacketHistory;

class PacketExplainer {
public:
  // history must outlive the explainer.
  explicit PacketExplainer(PacketHistory& history) : history_(history) {}

  // The two switches of the log; any thread. Warnings are shown unless
  // switched off, pieces only when switched on.
  void SetShowWarnings(bool on) { showWarnings_.store(on); }
  void SetExplainPackets(bool on) { explainPackets_.store(on); }
  bool ShowWarnings() const { return showWarnings_.load(); }
  bool ExplainPackets() const { return explainPackets_.load(); }

  // Engine thread, once per packet the engine took (see
  // EnginePlatform::PacketLaidOut): explains the packet, stores the
  // explanation in the history, and returns the log lines the switches ask
  // for, in this order: the packets this one replaced unshown (one line
  // for all of them), the packet's own warnings, its pieces. Nothing when
  // the history does not know the packet.
  std::vector<std::pair<LogKind, std::string>> Explain(const LayoutReport& report);

private:
  PacketHistory& history_;
  std::atomic<bool> showWarnings_{true};
  std::atomic<bool> explainPackets_{false};
};
