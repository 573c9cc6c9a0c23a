/*
 * Runs the real layout engine without a display, so that packets can be explained and texts laid
 * out offline. OfflinePlatform answers the engine's platform calls. It runs main-thread steps at
 * once, gives the sign's geometry as its display choices, gathers log lines and keeps the last
 * layout report. For the time it gives either a fixed clock or the local time. Windows, sleeping
 * and threads do nothing. OfflineSign builds that platform and an engine over it. Start begins the
 * engine and checks that a font was read. Explain publishes one packet, ticks once and adds layout
 * warnings. LayOut runs a traced pass over a given text.
 */
#include "OfflineSign.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "ExplainPacket.h"
#include "FontFiles.h"
#include "Thread.h"
#include "Tsiml.h"

namespace explain {

class OfflinePlatform : public EnginePlatform {
public:
  OfflinePlatform(const SignGeometry& sign, std::vector<std::string> fontDirectories)
      : fontDirectories_(std::move(fontDirectories)) {
    choices_ = {std::to_string(sign.columns), std::to_string(sign.lines), std::to_string(sign.rows),
                sign.color};
  }

  // Each step runs inline on the caller's thread and always reports success.
  bool RunOnMain(const std::function<void()>& step) override {
    step();
    return true;
  }
  DisplayChoices ReadDisplayChoices() override { return choices_; }
  DeviceParameters& Parameters() override { return parameters_; }
  void AppendLog(LogKind, const std::string& line) override { log.push_back(line); }
  PacketMailbox& Mailbox() override { return mailbox_; }
  void SizeWindow(int, int) override {}
  void Present(const ClientPicture&) override {}
  void PacketLaidOut(const LayoutReport& r) override {
    report = r;
    reported = true;
  }
  // A clock set by LayOut overrides the local time. tm_year counts from 1900 and tm_mon from 0,
  // hence the corrections.
  LocalDateTime Now() override {
    if (clock) return *clock;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }
  void Sleep(int) override {}
  // A moving section is only recorded here; nothing scrolls it.
  void StartThread(std::shared_ptr<Thread>) override {}
  std::vector<std::string> FontDirectories() override { return fontDirectories_; }

  std::vector<std::string> log;
  std::optional<LocalDateTime> clock;  // none: the computer's
  LayoutReport report;
  bool reported = false;

private:
  DisplayChoices choices_;
  DeviceParameters parameters_;
  PacketMailbox mailbox_;
  std::vector<std::string> fontDirectories_;
};

OfflineSign::OfflineSign(const SignGeometry& sign, std::vector<std::string> fontDirectories)
    : sign_(sign),
      platform_(std::make_unique<OfflinePlatform>(sign, std::move(fontDirectories))),
      engine_(std::make_shared<Tsiml>(*platform_)) {}

OfflineSign::~OfflineSign() { engine_->End(); }

std::optional<std::string> OfflineSign::Start() {
  if (!engine_->Begin()) return "the sign could not start with this display type";
  // An engine that began but has no font path read no font. The message names the file expected
  // for this line count when FontFileName knows one.
  if (engine_->LoadedFontPath.empty()) {
    const char* name = FontFileName(sign_.lines);
    return name ? UnreadableFontText(name, platform_->FontDirectories())
                : std::string("no font file was read");
  }
  // Log lines from starting are dropped, so the first Explain sees only its own lines.
  platform_->log.clear();
  return std::nullopt;
}

OfflineSign::Result OfflineSign::Explain(std::span<const uint8_t> packet) {
  platform_->log.clear();
  platform_->reported = false;
  // Each packet gets a fresh tag, and the report is used only when its tag matches. A layout left
  // from an earlier packet therefore never lends its warnings to this one.
  platform_->Mailbox().Publish(packet, ++tag_);
  engine_->Tick();
  Result result{platform_->log, ExplainPacket(packet, sign_), std::nullopt};
  if (platform_->reported && platform_->report.packetTag == tag_) {
    AddLayoutWarnings(result.explanation, packet, platform_->report);
    result.report = platform_->report;
  }
  return result;
}

LayoutReport OfflineSign::LayOut(std::span<const uint8_t> text, std::span<const uint8_t> variables,
                                 const LocalDateTime& clock) {
  Tsiml& e = *engine_;
  // The buffer is zeroed first so that a shorter text keeps no bytes of the last one. Longer text
  // and variables are cut to the buffers' sizes.
  std::memset(e.TextBuffer, 0, sizeof e.TextBuffer);
  std::memcpy(e.TextBuffer, text.data(), std::min(text.size(), sizeof e.TextBuffer));
  std::memcpy(&e.Variables[0][0], variables.data(), std::min(variables.size(), sizeof e.Variables));
  platform_->clock = clock;
  // A moving section is recorded by the pass that starts it.
  e.StopMovingText();
  LayoutTrace trace;
  {
    // Frames, the trace hook and the pass all change under FrameLock. Trace points at a local, so
    // it is cleared before the block ends.
    std::lock_guard lock(e.FrameLock);
    e.ClearFrames();
    trace.Begin(e, 0, true);
    e.Trace = &trace;
    e.LayoutText();
    trace.End(e);
    e.Trace = nullptr;
  }
  // Stops the moving section this pass started and drops the fixed clock, so Now gives the local
  // time again.
  e.StopMovingText();
  platform_->clock.reset();
  return trace.report;
}

}  // namespace explain
