#include "StepSign.h"

#include <algorithm>

#include "CivilTime.h"
#include "Moving/TNasun.h"
#include "Tsiml.h"

namespace {
constexpr int64_t kPassPauseMs = 100;  // before each pass of a moving section
constexpr int64_t kColumnStepMs = 25;  // after each column step
}  // namespace

struct StepSign::Moving {
  std::shared_ptr<TNasun> thread;
  enum class Stage { Start, Pass, Column } stage = Stage::Start;
  uint32_t glyph = 0;   // the glyph of the pass under way
  uint32_t column = 0;  // its column just stepped
  bool glyphReady = false;
};

// The engine's platform: hand-offs inline, no waiting (the owner keeps the
// time), the moving text queued instead of started on a thread.
class StepSign::Platform : public InlinePlatform {
public:
  explicit Platform(StepSign& owner, LocalDateTime clockStart)
      : owner_(owner), clockStart_(clockStart) {}
  void Present(const ClientPicture&) override {}
  bool WantsPictures() override { return false; }
  void TickFinished(const EngineSnapshot& snapshot) override { owner_.last_ = snapshot; }
  LocalDateTime Now() override { return AddSeconds(clockStart_, owner_.now_ / 1000); }
  void Sleep(int) override {}
  void StartThread(std::shared_ptr<Thread> thread) override {
    auto moving = std::make_shared<Moving>();
    moving->thread = std::dynamic_pointer_cast<TNasun>(thread);
    if (!moving->thread) {
      thread->Terminate();  // the engine starts no other thread
      return;
    }
    // Its first turn comes at the time of the start, after everything
    // already due then.
    owner_.Queue(owner_.now_, std::move(moving));
  }

private:
  StepSign& owner_;
  LocalDateTime clockStart_;
};

StepSign::StepSign(const StepSignSetup& setup)
    : platformOwner_(std::make_unique<Platform>(*this, setup.clockStart)),
      platform_(*platformOwner_) {
  platform_.choices = setup.choices;
  platform_.parameters = setup.parameters;
  platform_.fontDirectories = setup.fontDirectories;
  engine_ = std::make_shared<Tsiml>(platform_);
  Queue(0, nullptr);
}

StepSign::~StepSign() {
  engine_->Terminate();
  engine_->TerminateMovingText();
  queue_.clear();
  if (running_) engine_->End();
}

void StepSign::Queue(int64_t at, std::shared_ptr<Moving> moving) {
  queue_.emplace(std::make_pair(at, sequence_++), std::move(moving));
}

void StepSign::Deliver(std::span<const uint8_t> packet) { platform_.mailbox.Publish(packet); }

bool StepSign::FontRead() const { return !engine_->LoadedFontPath.empty(); }

void StepSign::RunUntil(int64_t ms) {
  while (!queue_.empty() && queue_.begin()->first.first < ms) {
    const auto due = queue_.begin();
    now_ = due->first.first;
    const std::shared_ptr<Moving> moving = due->second;
    queue_.erase(due);
    if (moving)
      StepMoving(moving);
    else
      TickEngine();
  }
  now_ = std::max(now_, ms);
}

void StepSign::TickEngine() {
  if (engine_->Terminated()) return;
  if (!running_) {
    if (!engine_->Begin()) {
      engine_->End();
      return;
    }
    running_ = true;
  }
  engine_->Tick();
  Queue(now_ + kTickMs, nullptr);
}

void StepSign::StepMoving(const std::shared_ptr<Moving>& m) {
  TNasun& t = *m->thread;
  if (t.Terminated()) return;  // its thread would end here
  switch (m->stage) {
    case Moving::Stage::Start:
      m->stage = Moving::Stage::Pass;
      Queue(now_ + kPassPauseMs, m);
      return;
    case Moving::Stage::Pass:
      m->glyph = 0;
      m->column = 0;
      m->glyphReady = false;
      break;
    case Moving::Stage::Column: ++m->column; break;
  }
  const uint32_t length = std::min<uint32_t>(t.TextLength, sizeof t.Text);
  for (;;) {
    if (!m->glyphReady) {
      if (m->glyph >= length) {  // the pass is over: the next one after a pause
        m->stage = Moving::Stage::Pass;
        Queue(now_ + kPassPauseMs, m);
        return;
      }
      t.RasterizeGlyph(t.Text[m->glyph]);
      m->glyphReady = true;
      m->column = 0;
    }
    if (m->column < t.GlyphWidth) {
      t.ShiftStrip(m->column);
      t.PaintStep();
      m->stage = Moving::Stage::Column;
      Queue(now_ + kColumnStepMs, m);
      return;
    }
    ++m->glyph;
    m->glyphReady = false;
  }
}
