/*
 * Runs the engine on a StepScheduler through VirtualPlatform and keeps the last tick's snapshot,
 * so CycleTicks can work out from the flashing and the moving text how many ticks the picture
 * takes to repeat.
 */
#include "render/VirtualSign.h"

#include <algorithm>
#include <numeric>

#include "Moving/TNasun.h"
#include "Tsiml.h"

int64_t TickAtOrAfter(int64_t ms) {
  if (ms <= 0) return 0;
  // Rounds up to a tick: with kTickMs at 100, 150 gives (150 + 99) / 100 * 100 = 200, and 200
  // stays 200.
  return (ms + kTickMs - 1) / kTickMs * kTickMs;
}

VirtualSign::VirtualSign(const VirtualSignSetup& setup, TickHandler onTick)
    : platform_(scheduler_, setup.clockStart) {
  platform_.choices = setup.choices;
  platform_.parameters = setup.parameters;
  platform_.fontDirectories = setup.fontDirectories;
  // last_ is set before the handler runs, so CycleTicks always sees the newest tick.
  platform_.onTick = [this, onTick = std::move(onTick)](int64_t at, const EngineSnapshot& s) {
    last_ = s;
    if (onTick) onTick(at, s);
  };
  engine_ = std::make_shared<Tsiml>(platform_);
  scheduler_.Add(engine_);
}

VirtualSign::~VirtualSign() { Stop(); }

void VirtualSign::Deliver(int64_t atMs, std::span<const uint8_t> packet) {
  RunUntil(atMs);
  platform_.mailbox.Publish(packet);
}

void VirtualSign::RunUntil(int64_t ms) { scheduler_.AdvanceTo(ms); }

namespace {

bool Flashes(const EngineSnapshot& s) { return s.ledsA != s.ledsB; }

// Column steps of one pass of a moving section: the widths of its glyphs.
int64_t PassSteps(const TNasun& t) {
  GlyphCell cell{};
  int64_t steps = 0;
  // Capped at the buffer's size, so a TextLength larger than Text never reads past it.
  const uint32_t length = std::min<uint32_t>(t.TextLength, sizeof t.Text);
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t width = 0;
    uint8_t height = 0;
    RasterizeGlyphInto(t.FontImage, sizeof t.FontImage, t.FontOffsets, t.Attr, t.Text[i], cell,
                       width, height);
    steps += width;
  }
  return steps;
}

}  // namespace

int64_t VirtualSign::CycleTicks() const {
  int64_t flash = 1, moving = 1;
  bool flashing = Flashes(last_);
  if (const auto thread = engine_->MoveThread()) {
    flashing = flashing || thread->Attr.Flash != 0;
    const int64_t steps = PassSteps(*thread);
    if (steps > 0) {
      // With the header's 100 ms pause and 25 ms per column, 30 columns give 850 ms; lcm(850, 100)
      // = 1700, so 17 ticks.
      const int64_t passMs = kPassPauseMs + kColumnStepMs * steps;
      moving = std::lcm(passMs, kTickMs) / kTickMs;
    }
  }
  if (flashing)
    flash =
        std::max<int64_t>(engine_->FlashOnTicks, 1) + std::max<int64_t>(engine_->FlashOffTicks, 1);
  const int64_t both = std::lcm(flash, moving);
  // Flash 3 and moving 17 give 51 ticks; if the lcm passed kLongestCycle, only the longer cycle
  // counts.
  return both <= kLongestCycle ? both : std::max(flash, moving);
}

bool VirtualSign::FontRead() const { return !engine_->LoadedFontPath.empty(); }

void VirtualSign::Stop() {
  // The destructor calls Stop again after an explicit Stop; this makes that second call do
  // nothing.
  if (stopped_) return;
  stopped_ = true;
  engine_->Terminate();
  engine_->TerminateMovingText();
  scheduler_.Shutdown();
}
