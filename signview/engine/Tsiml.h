#pragma once
// The emulated sign controller: the engine thread and all its state.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ClientPicture.h"
#include "EnginePlatform.h"
#include "FontImages.h"
#include "FrameWatch.h"
#include "Glyphs.h"
#include "LayoutMemo.h"
#include "LayoutTrace.h"
#include "StepTimes.h"
#include "StretchPlane.h"
#include "Thread.h"
#include "TickWork.h"

class TNasun;

// Describes every paint plane to the painting: a 4-bit bottom-up bitmap
// of biWidth × biHeight pixels shown through a 16-entry colour table, of
// which entries 0-3 (dark, red, green, yellow) are used.
struct BitmapInfo {
  struct Header {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
  } bmiHeader;
  struct RgbQuad {
    uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
  } bmiColors[16];
};

// Sizes of the engine's fixed buffers.
inline constexpr int kFrameSize = 32767;     // bytes of one flash phase
inline constexpr int kFrameLineBytes = 960;  // bytes of one pixel line
inline constexpr int kTextSize = 1024;       // TextBuffer, PacketCopy
inline constexpr int kMoveTextSize = 2048;
inline constexpr int kVariableCount = 10;
inline constexpr int kVariableSize = 20;
inline constexpr int kPlaneCount = 16;

// The engine thread. Made by whoever runs a sign (SignRuntime::StartEngine,
// the offline signs of --render and --explain); runs the 100 ms main loop
// until Terminate() and then ends. It reaches the
// window, the clock and the mailbox only through its platform, which must
// outlive it. Fields are public, as the controller's memory is: tests and
// the diagnostic views read them.
class Tsiml : public Thread {
public:
  explicit Tsiml(EnginePlatform& platform);
  ~Tsiml() override;

  // The thread body: Begin(), ticks until a stop is asked for, End(); as
  // steps, the loop of Step() with the platform's pause between them.
  void Execute() override;
  std::string Name() const override { return "The display engine"; }
  // The first step begins and ticks, each later one ticks, every kTickMs;
  // the step that finds a stop asked for (or a failed Begin) ends.
  int Step() override;
  int StepRank() const override { return 0; }  // before the moving text's

  // Steps 1-6 of the thread body: window, set-up pass on the main thread,
  // window size, start-up text. False when the set-up pass failed (a
  // display-type choice holds no number); the engine must then end.
  bool Begin();
  // One tick: packet step on the main thread, layout, planes, flash phase,
  // painting, the 100 ms sleep. Work whose result is already there is left
  // out: a layout pass that would write what the last one wrote over frames
  // nobody changed since, the unpacking of frames equal to the last ones,
  // the painting and presenting of a picture equal to the last one. The
  // tick runs and counts as any other.
  void Tick();
  // Tick() without the pause: false (and the engine asked to stop) when
  // the platform took no packet step because it is shutting down.
  bool RunTick();
  // After the last tick: planes freed, window given back.
  void End();

  // Set-up pass, on the main thread.
  void SetUp();

  // Frame buffer and plotters.
  void SelectSlot(uint8_t slot);
  void PlotGlyph();
  void BlankGlyph();
  void PlotBar();
  void SkipColumns();
  void ClearFrames();

  // Fonts.
  void LoadFontFile();
  void RasterizeGlyph(uint8_t code);
  // The font file that LoadFontFile read, or empty when none was read.
  std::string LoadedFontPath;

  // Text layout and markup.
  void LayoutText();
  void EnterLine(uint8_t line);
  void PlanUpperLine();
  bool PlanLowerLine();
  uint8_t ReplanForFont(uint8_t line);
  // kind 0: "hh:mm:ss", kind 1: "dd.mm.yyyy", zero-terminated into dest.
  void FormatClock(int kind, char dest[16]);

  // Packet interpreter.
  void ShowStartUpText();
  void TakePacket();
  void InterpretPacket();
  void NewText();
  void LogStatus();

  // The report of a taken packet. TakePacket notes the packet's mailbox
  // tag; the next layout pass is recorded when the packet was a text (Trace
  // points at the recorder during that pass only), and the report goes to
  // the platform after it. A tick that took no packet records nothing.
  uint64_t PacketTag = 0;        // tag of the packet in PacketCopy
  bool ReportPending = false;    // a packet was taken; its report is due
  bool ReportText = false;       // ... and it was a text
  LayoutTrace* Trace = nullptr;  // the recorder, during a recorded pass
  // Starts recording the next layout pass (for a text) and ends it; the
  // caller holds FrameLock around both, as around the pass.
  void BeginLayoutReport();
  void EndLayoutReport();
  // The report of the last recorded packet.
  const LayoutReport& LastReport() const { return trace_.report; }

  // Planes and painting.
  void SetUpPlanes();
  void SizeWindow();
  // Unpacks every pixel line of both phases into the planes.
  void UnpackPlanes();
  // Unpacks the pixel lines of each slot in lines alone (both phases).
  void UnpackPlaneSlots(const FrameWatch::SlotLines& lines);
  void StepFlashPhase();
  void PaintRows();
  void ReleasePlanes();

  // Moving text.
  void StartMovingText(const uint8_t* text, uint32_t length);
  void StopMovingText();
  // Asks a running moving-text thread to stop without touching MoveIdle
  // (SignRuntime::StopEngine does this). The column steps it made are
  // painted first.
  void TerminateMovingText();
  // Paints the column steps the moving text made since its last paint
  // into the frames, and says whether there were any. Whoever reads or
  // writes the frames outside the layout pass calls it first; the caller
  // holds FrameLock.
  bool PaintMovingText();

  // The running moving section's area of the frames during a layout pass
  // (empty when none runs), and whether the pass wrote into it: a pass that
  // did not writes the same bytes over whatever the section painted, so a
  // tick may leave it out (RepeatsLastPass).
  struct {
    bool empty = true;
    int shift = 0, firstLine = 0, lastLine = -1, lowByte = 0, highByte = -1;
  } MovingArea;
  bool PassTouchedMoving = false;

  // --- Fields: the controller's memory -------------------------------
  uint8_t* PaintBits = nullptr;
  uint8_t FlashPhase = 0;  // 1: phase A shown, 0: phase B shown
  std::array<uint8_t*, kPlaneCount> Planes{};
  EnginePlatform* PaintDC = nullptr;  // the window drawn into, while taken
  BitmapInfo Bmi{};
  int32_t PixelScale = 0;
  TextAttr Attr{};
  GlyphCell Cell{};
  uint32_t GlyphWidth = 0;
  uint8_t GlyphHeight = 0;
  uint8_t FirstLine = 0, LastLine = 0;
  uint8_t Slot = 0;
  uint32_t MoveColumn = 0;
  uint8_t Lines = 0;
  int32_t Columns = 0;
  uint8_t Rows = 0;
  uint32_t LineColumn[17]{};
  uint8_t Variables[kVariableCount][kVariableSize]{};
  uint8_t VariableUses[kVariableCount]{};
  uint32_t MoveResume = 0;
  uint8_t ClearMode = 0;
  uint8_t Address = 0;
  uint8_t PacketCopy[kTextSize]{};
  uint8_t TextBuffer[kTextSize]{};
  uint8_t MoveText[kMoveTextSize]{};
  uint32_t FontOffsets[16]{};
  // The font read for the display's line height (kFontImageSize bytes),
  // shared with the other engines that read the same (FontImages.h).
  std::shared_ptr<const FontImageBytes> FontImageHeld = NoFontImage();
  const uint8_t* FontImage = FontImageHeld->data();
  // Makes the font image one of this engine's own, to write into (fonts
  // built in memory by tests and benchmarks); FontImage points at it until
  // a font file is read.
  uint8_t* WritableFontImage();
  // FontImage is image from now on.
  void HoldFontImage(std::shared_ptr<const FontImageBytes> image);
  std::shared_ptr<FontImageBytes> OwnFontImage;  // WritableFontImage's
  int32_t Cursor = 0;
  uint8_t SlotMask = 0, SlotShift = 0;
  uint8_t FrameA[kFrameSize]{};
  uint8_t FrameB[kFrameSize]{};
  int32_t FlashOnTicks = 0, FlashOffTicks = 0;
  std::atomic<uint8_t> MoveIdle{0};  // 1: no moving text runs
  uint8_t ColorEnabled = 0;
  std::string StatusText;

  // Counters of the main loop.
  int32_t PhaseTicks = 0;
  int32_t PhaseLimit = 0;
  // Ticks run since the start (for the diagnostic views).
  std::atomic<uint64_t> TickCount{0};
  // The work those ticks did (on the engine's thread).
  TickWork Work;

  // State of one layout pass.
  uint8_t LineIndex = 1;
  uint32_t TextIndex = 0;
  uint32_t Column = 0;
  uint8_t MoveSeen = 0;
  char ClockText[16]{};
  LocalDateTime LastClock{};  // read by the last FormatClock

  // The picture of the window's client area that the last tick painted.
  ClientPicture Picture;
  // Bmi's colour table at PixelScale, as screen pixels; made by SetUpPlanes
  // so that painting a tick takes no memory.
  PlaneStretcher Stretcher;
  // What the last tick showed, for the platform's views. withLeds false
  // keeps the LEDs of the snapshot before, for a tick whose planes are the
  // last tick's.
  EngineSnapshot Snapshot;
  void TakeSnapshot(bool withLeds = true);
  // TakeSnapshot copying the LEDs of the pixel lines of each row's slot in
  // lines alone (all of them when the snapshot had no LEDs of this
  // geometry), and the text and variables only withText (else they are
  // those of the snapshot before).
  void TakeSnapshotOf(const FrameWatch::SlotLines& lines, bool withText = true);
  // Whether the frames differ from those of the last tick that looked (the
  // first look always finds a change); false when there are no planes.
  // The caller holds FrameLock.
  bool FramesChanged();
  // FramesChanged when only the moving section's last paint can have
  // changed the frames since the last look.
  bool FramesChangedByMovingText();
  // The pixel lines of each slot in which the last FramesChanged found a
  // change.
  const FrameWatch::SlotLines& FramesChangedSlots() const { return frameWatch_.ChangedSlots(); }

  // Writers of FrameA/FrameB on different threads (the layout pass and the
  // moving-text painter) and the planes' reader hold this lock around their
  // work, so no update of a shared byte is lost and no read races a write.
  std::mutex FrameLock;

  EnginePlatform& Platform() { return platform_; }
  // The moving-text thread now running for this engine, or none.
  std::shared_ptr<TNasun> MoveThread();

private:
  EnginePlatform& platform_;
  LayoutTrace trace_;
  // What the last painting showed: the frames its planes came from, and
  // the flash phase. A tick whose frames and phase show the same picture
  // paints nothing.
  FrameWatch frameWatch_{kFrameLineBytes};
  // What the last layout pass read: a tick whose pass would repeat it over
  // frames nobody changed since lays out nothing.
  LayoutMemo layoutMemo_;
  bool RepeatsLastPass();
  // Whether a tick has shown a picture since the planes were made, and the
  // flash phase it showed (painted, or left unpainted for a platform that
  // keeps no pictures).
  bool shown_ = false;
  uint8_t shownPhase_ = 0;
  bool begun_ = false;  // Step has run Begin()
  // Counts the moving sections started: the one a pass ran beside.
  uint64_t movingSections_ = 0;
  // The pixel lines the moving text's last paint wrote.
  int movedFirst_ = 0, movedLast_ = -1;
  uint64_t RunningSection() const { return MoveIdle.load() == 1 ? 0 : movingSections_; }
  // Sets MovingArea to the running section's.
  void GuardMovingArea(const TNasun* section);
  std::mutex moveLock_;
  std::weak_ptr<TNasun> moveThread_;
};
