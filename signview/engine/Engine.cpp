// The engine thread: its start, its main loop and its set-up pass.
#include <cstring>
#include <span>
#include <stdexcept>

#include "IntegerText.h"
#include "Tsiml.h"

Tsiml::Tsiml(EnginePlatform& platform) : platform_(platform) {}

Tsiml::~Tsiml() { ReleasePlanes(); }

void Tsiml::Execute() {
  for (int pause = Step(); pause != kStepEnded; pause = Step()) platform_.Sleep(pause);
}

int Tsiml::Step() {
  // Begin(), then a tick every 100 ms until a stop is asked for, then End();
  // the stop request is looked at only at the top of a tick.
  if (!begun_) {
    begun_ = true;
    if (!Begin()) {
      End();
      return kStepEnded;
    }
  } else {
    PhaseTicks = PhaseTicks + 1;  // counted after the tick's pause
  }
  if (Terminated() || !RunTick()) {
    End();
    return kStepEnded;
  }
  return kTickMs;
}

bool Tsiml::Begin() {
  FlashPhase = 0;
  PaintDC = &platform_;
  try {
    if (!platform_.RunOnMain([this] { SetUp(); })) return false;
  } catch (const std::exception&) {
    return false;  // a choice without a number: the engine ends silently
  }
  SizeWindow();
  ShowStartUpText();
  MoveIdle.store(1);
  return true;
}

void Tsiml::Tick() {
  if (!RunTick()) return;
  platform_.Sleep(kTickMs);
  PhaseTicks = PhaseTicks + 1;
}

bool Tsiml::RunTick() {
  bool moved = false;
  {
    // The moving text's column steps since the last tick are in the frames
    // before the packet step or the layout pass writes them.
    std::lock_guard lock(FrameLock);
    moved = PaintMovingText();
  }
  // A platform that is shutting down takes no more steps, which ends the
  // engine.
  if (!platform_.RunPacketStep([this] { TakePacket(); })) {
    Terminate();
    return false;
  }
  const bool reporting = ReportPending;
  bool framesChanged = false;
  bool laidOut = false;
  {
    std::lock_guard lock(FrameLock);
    // A packet's pass is always laid out (and recorded for its report).
    if (reporting || !RepeatsLastPass()) {
      if (reporting) BeginLayoutReport();
      const uint64_t sectionBefore = RunningSection();
      {
        const auto section = MoveThread();
        GuardMovingArea(MoveIdle.load() == 0 ? section.get() : nullptr);
      }
      PassTouchedMoving = false;
      LayoutText();
      ++Work.passes;
      laidOut = true;
      if (reporting) EndLayoutReport();
      // A pass that started a section wrote part of its text before the
      // section's area was known: the next one, beside the section from
      // its start, is the one later ticks may repeat.
      layoutMemo_.EndPass(TextBuffer, std::span(&Variables[0][0], sizeof Variables),
                          RunningSection(), PassTouchedMoving || RunningSection() != sectionBefore);
    }
    // Frames equal to the last tick's would unpack into the planes they
    // already hold; only a pass and the moving text write them.
    if (laidOut || moved) {
      framesChanged = laidOut ? FramesChanged() : FramesChangedByMovingText();
      if (framesChanged) UnpackPlaneSlots(frameWatch_.ChangedSlots());
    }
  }
  if (reporting) {
    ReportPending = false;
    platform_.PacketLaidOut(trace_.report);
  }
  StepFlashPhase();
  // The picture of the planes and phase the last tick showed is the one
  // the platform has: a tick that would show it again paints nothing. A
  // platform that keeps no pictures is painted only those it asks for.
  const bool firstTick = !shown_;
  const bool shownChanged =
      firstTick || framesChanged || (FlashPhase != shownPhase_ && !frameWatch_.PhasesEqual());
  const bool requested = platform_.TakePictureRequest();
  if (requested || shownChanged) {
    shown_ = true;
    shownPhase_ = FlashPhase;
  }
  if (requested || (shownChanged && platform_.WantsPictures())) PaintRows();
  TickCount.fetch_add(1);
  // A tick whose pass repeated the last one has the text and variables of
  // that pass, which the snapshot already holds.
  TakeSnapshotOf(firstTick       ? FrameWatch::kAllSlots
                 : framesChanged ? frameWatch_.ChangedSlots()
                                 : FrameWatch::kNoSlots,
                 firstTick || laidOut);
  Snapshot.textChanged = firstTick || laidOut;
  Snapshot.ledsChanged = firstTick || framesChanged;
  Snapshot.shownChanged = shownChanged;
  platform_.TickFinished(Snapshot);
  return true;
}

void Tsiml::BeginLayoutReport() {
  trace_.Begin(*this, PacketTag, ReportText);
  if (ReportText) Trace = &trace_;
}

void Tsiml::EndLayoutReport() {
  if (Trace) Trace->End(*this);
  Trace = nullptr;
}

void Tsiml::End() {
  // A moving section of an ended engine has nothing left to scroll for.
  TerminateMovingText();
  ReleasePlanes();
  PaintDC = nullptr;
}

namespace {
int32_t ChoiceNumber(const std::string& text, const char* what) {
  auto value = ParseInteger(text);
  if (!value) throw std::invalid_argument(std::string("no number chosen for ") + what);
  return *value;
}
}  // namespace

void Tsiml::SetUp() {
  const DisplayChoices choices = platform_.ReadDisplayChoices();
  Columns = ChoiceNumber(choices.columns, "the columns");
  Lines = static_cast<uint8_t>(ChoiceNumber(choices.lines, "the lines"));
  Rows = static_cast<uint8_t>(ChoiceNumber(choices.rows, "the rows"));
  ColorEnabled = choices.color ? 1 : 0;
  const DeviceParameters& p = platform_.Parameters();
  ClearMode = static_cast<uint8_t>(p.Clear & 0xFF);
  Address = p.Adresa;
  FlashOnTicks = p.FlashOn;
  FlashOffTicks = p.FlashOff;
  SetUpPlanes();
  ClearFrames();
  LoadFontFile();
}

bool Tsiml::RepeatsLastPass() {
  // The frames are those the last pass left: besides the pass only the
  // packet step (ClearFrames, on a tick whose pass always runs), the
  // set-up (which forgets the pass) and a running moving section write
  // them, the last only in an area the pass left alone (or no pass
  // repeats).
  if (Planes[0] == nullptr) return false;
  return layoutMemo_.Repeats(TextBuffer, std::span(&Variables[0][0], sizeof Variables),
                             RunningSection(), [this] { return platform_.Now(); });
}

bool Tsiml::FramesChanged() {
  // Without planes there is nothing to unpack; with them the geometry is
  // paintable, so Lines pixel lines lie inside each phase.
  if (Planes[0] == nullptr) return false;
  return frameWatch_.Changed(FrameA, FrameB, static_cast<std::size_t>(Lines) * kFrameLineBytes);
}

bool Tsiml::FramesChangedByMovingText() {
  if (Planes[0] == nullptr || movedLast_ < movedFirst_) return false;
  return frameWatch_.Changed(FrameA, FrameB, static_cast<std::size_t>(Lines) * kFrameLineBytes,
                             static_cast<std::size_t>(movedFirst_),
                             static_cast<std::size_t>(movedLast_));
}

void Tsiml::TakeSnapshot(bool withLeds) {
  TakeSnapshotOf(withLeds ? FrameWatch::kAllSlots : FrameWatch::kNoSlots);
}

void Tsiml::TakeSnapshotOf(const FrameWatch::SlotLines& changed, bool withText) {
  EngineSnapshot& s = Snapshot;
  // Only a display that got its planes has LEDs to show.
  const bool painted = Planes[0] != nullptr;
  s.columns = painted ? Columns : 0;
  s.lines = painted ? Lines : 0;
  s.rows = painted ? static_cast<uint8_t>(Rows < 8 ? Rows : 8) : 0;  // one row per slot
  s.color = ColorEnabled != 0;
  s.flashPhase = FlashPhase;
  s.moving = MoveIdle.load() == 0;
  s.tick = TickCount.load();
  s.packetTag = PacketTag;
  s.clock = LastClock;
  if (withText) {
    std::memcpy(s.text, TextBuffer, sizeof s.text);
    std::memcpy(s.variables, Variables, sizeof s.variables);
    ++Work.textCopies;
  }
  const std::size_t count = static_cast<std::size_t>(s.columns) * s.lines * s.rows;
  // LEDs of another geometry are no LEDs of this one.
  const FrameWatch::SlotLines& lines =
      s.ledsA.size() != count || s.ledsB.size() != count ? FrameWatch::kAllSlots : changed;
  s.ledsA.resize(count);
  s.ledsB.resize(count);
  // A plane holds LED line L, column c at byte 2 x Columns x (Lines-1-L) + c.
  for (int r = 0; r < s.rows; ++r) {
    const uint8_t* planeA = Planes[r];
    const uint8_t* planeB = Planes[8 + r];
    for (int line = 0; line < s.lines; ++line) {
      if (!FrameWatch::Has(lines[r], static_cast<std::size_t>(line))) continue;
      ++Work.ledLines;
      const std::size_t from = static_cast<std::size_t>(2 * s.columns) * (s.lines - 1 - line);
      const std::size_t to = (static_cast<std::size_t>(r) * s.lines + line) * s.columns;
      // The unpack writes colour codes (0-3) alone into the planes.
      std::memcpy(s.ledsA.data() + to, planeA + from, static_cast<std::size_t>(s.columns));
      std::memcpy(s.ledsB.data() + to, planeB + from, static_cast<std::size_t>(s.columns));
    }
  }
}
