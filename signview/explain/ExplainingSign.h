#pragma once
// A sign without window, port or thread, for explaining packets offline: a
// real engine with the shipped font files, on an InlinePlatform (every step
// on the calling thread, painted nowhere, no waiting, no moving text run),
// whose log lines and the engine's packet reports make the explanation. Packets are taken one per
// tick, in order, as a sign takes packets that arrive a tick apart.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "LayoutReport.h"
#include "LocalDateTime.h"
#include "PacketExplanation.h"

class InlinePlatform;
class Tsiml;

namespace explain {

class ExplainingSign {
public:
  // fontDirectories: where the font files are looked for, in order.
  ExplainingSign(const SignGeometry& sign, std::vector<std::string> fontDirectories);
  ~ExplainingSign();
  ExplainingSign(const ExplainingSign&) = delete;
  ExplainingSign& operator=(const ExplainingSign&) = delete;

  // Starts the engine. Returns why it could not (no font file for the
  // geometry), or nothing.
  std::optional<std::string> Start();

  struct Result {
    std::vector<std::string> statusLines;  // what the engine logged for the packet
    Explanation explanation;               // layout warnings included
    // The engine's report of the packet: for a text, everything its first
    // layout pass drew (none when the engine did not take it).
    std::optional<LayoutReport> report;
  };
  // Hands packet to the sign's mailbox, runs one tick and explains the
  // packet with what that tick's layout pass found. Start must have
  // succeeded.
  Result Explain(std::span<const uint8_t> packet);

  // Lays text (the sign's text buffer) out with these variables (10 × 20
  // bytes) and the clock at clock, as a tick's pass does, and returns the
  // pass's record: what it drew where. Start must have succeeded.
  LayoutReport LayOut(std::span<const uint8_t> text, std::span<const uint8_t> variables,
                      const LocalDateTime& clock);

  // The engine, for tests that look at what it shows.
  Tsiml& Engine() { return *engine_; }

private:
  SignGeometry sign_;
  std::unique_ptr<InlinePlatform> platform_;
  std::shared_ptr<Tsiml> engine_;
  uint64_t tag_ = 0;
};

}  // namespace explain
