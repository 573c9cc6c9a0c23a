/*
 * Explains packets offline by driving one real engine on an InlinePlatform. The constructor sets
 * the platform's display-type choices and font folders, and Start begins the engine. Each Explain
 * then publishes one packet under a fresh tag, runs one tick and pairs the log with
 * ExplainPacket's reading. LayOut runs a single traced layout pass on a given text.
 */
#include "explain/ExplainingSign.h"

#include <algorithm>
#include <cstring>

#include "ExplainPacket.h"
#include "FontFiles.h"
#include "engine/InlinePlatform.h"
#include "engine/Tsiml.h"

namespace explain {

// platform_ is declared before engine_, so it exists when the engine is built on it.
ExplainingSign::ExplainingSign(const SignGeometry& sign, std::vector<std::string> fontDirectories)
    : sign_(sign),
      platform_(std::make_unique<InlinePlatform>()),
      engine_(std::make_shared<Tsiml>(*platform_)) {
  platform_->choices = {std::to_string(sign.columns), std::to_string(sign.lines),
                        std::to_string(sign.rows), sign.color};
  platform_->fontDirectories = std::move(fontDirectories);
}

// The engine is ended on destruction whether or not Start succeeded.
ExplainingSign::~ExplainingSign() { engine_->End(); }

std::optional<std::string> ExplainingSign::Start() {
  if (!engine_->Begin()) return "the sign could not start with this display type";
  // Begin can succeed without a font; an empty LoadedFontPath is taken as failure.
  if (engine_->LoadedFontPath.empty()) {
    const char* name = FontFileName(sign_.lines);
    return name ? UnreadableFontText(name, platform_->FontDirectories())
                : std::string("no font file was read");
  }
  platform_->ClearLog();
  return std::nullopt;
}

ExplainingSign::Result ExplainingSign::Explain(std::span<const uint8_t> packet) {
  // Clearing first leaves only this tick's lines in statusLines.
  platform_->ClearLog();
  platform_->Mailbox().Publish(packet, ++tag_);
  engine_->Tick();
  Result result{platform_->Log(), ExplainPacket(packet, sign_), std::nullopt};
  // Tags grow with every packet, so a report of this tag is this packet's.
  if (engine_->LastReport().packetTag == tag_) {
    AddLayoutWarnings(result.explanation, packet, engine_->LastReport());
    result.report = engine_->LastReport();
  }
  return result;
}

LayoutReport ExplainingSign::LayOut(std::span<const uint8_t> text,
                                    std::span<const uint8_t> variables,
                                    const LocalDateTime& clock) {
  Tsiml& e = *engine_;
  // Zeroing first means a shorter text leaves none of an earlier one's bytes.
  std::memset(e.TextBuffer, 0, sizeof e.TextBuffer);
  std::memcpy(e.TextBuffer, text.data(), std::min(text.size(), sizeof e.TextBuffer));
  std::memcpy(&e.Variables[0][0], variables.data(), std::min(variables.size(), sizeof e.Variables));
  platform_->clock = clock;
  // A moving section is recorded by the pass that starts it.
  e.StopMovingText();
  LayoutTrace trace;
  {
    std::lock_guard lock(e.FrameLock);
    e.ClearFrames();
    trace.Begin(e, 0, true);
    e.Trace = &trace;
    e.LayoutText();
    trace.End(e);
    e.Trace = nullptr;
  }
  // Stopped again so no moving section of this pass outlives it; the clock override is dropped
  // too.
  e.StopMovingText();
  platform_->clock.reset();
  return trace.report;
}

}  // namespace explain
