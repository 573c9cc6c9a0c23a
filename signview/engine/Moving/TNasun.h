#pragma once
// The moving-text thread: scrolls one section of the text from right to
// left through the rest of its text line, one column step at a time, and
// starts again after each pass until it is stopped.
#include <cstdint>
#include <memory>

#include "../Glyphs.h"
#include "../Thread.h"

class Tsiml;

class TNasun : public Thread {
public:
  // engine: the engine whose frame buffers the section is painted into; the
  // thread keeps it alive while it runs.
  explicit TNasun(std::shared_ptr<Tsiml> engine);

  // Until a stop is asked for: a 100 ms pause, then one pass; the loop of
  // Step() with the platform's pause between steps.
  void Execute() override;
  std::string Name() const override { return "The moving text"; }
  // The first step and the one after a pass's last column step pause
  // kPassPauseMs; every other one is a column step of the pass (a strip
  // step) followed by a kColumnStepMs pause. Ends after a stop request.
  // Nothing reads the frames between two of the engine's ticks, so a step
  // only shifts the strip; the engine paints it (PaintDue) where it next
  // reads or overwrites the frames, which shows exactly what a paint after
  // every step would have left there.
  int Step() override;
  int StepRank() const override { return 1; }  // after the engine's tick
  // A step changes nothing that anyone reads before the engine's next
  // tick: a real clock need not wake for it.
  bool WaitsForTick() const override { return true; }
  // One pass over Text: for every glyph column a strip step, a paint step
  // and a 25 ms pause on this thread. Ends at once after a stop request.
  void RunPass();
  // Paints the strip when a column step has shifted it since its last
  // paint, and says whether it did. The caller holds the engine's
  // FrameLock.
  bool PaintDue();
  // One column step of the strip: every strip column moves one place to the
  // left and column `column` of the Cell comes in at the right (phase B gets
  // Attr.Paper instead when the section flashes).
  void ShiftStrip(uint32_t column);
  // Writes the strip into the Slot field of the engine's frame buffers,
  // pixel lines FirstLine..LastLine, columns MoveColumn on (under its
  // FrameLock). Writes nothing once a stop has been asked for, and nothing
  // outside the slot's half lines, whatever the copied fields hold.
  void PaintStep();
  // PaintStep with the FrameLock held by the caller.
  void PaintStepLocked();

  // Where PaintStep writes: the bit pair at shift of bytes lowByte ..
  // highByte of each pixel line firstLine .. lastLine (offsets within a
  // line); nothing when empty.
  struct FrameArea {
    bool empty = true;
    int shift = 0;
    int firstLine = 0, lastLine = -1;
    int lowByte = 0, highByte = -1;
  };
  FrameArea PaintArea() const;
  void RasterizeGlyph(uint8_t code);

  // Copied from the engine when the section starts.
  TextAttr Attr{};
  GlyphCell Cell{};
  uint32_t GlyphWidth = 0;
  uint8_t GlyphHeight = 0;
  uint8_t FirstLine = 0;
  uint8_t LastLine = 0;
  uint8_t Slot = 0;
  uint32_t MoveColumn = 0;
  uint8_t Lines = 0;
  uint32_t Columns = 0;
  uint32_t TextLength = 0;
  uint8_t Strip[4096]{};  // 32 strip lines of 128 bytes: phase-A row, phase-B row
  uint8_t Text[4096]{};
  uint32_t FontOffsets[16]{};
  uint8_t FontImage[kFontImageSize]{};
  int32_t FrameIndex = 0;
  int32_t StripIndex = 0;

private:
  // The pass over Text under way: the glyph at glyph_ (rasterized into
  // Cell once glyphRead_), its next column column_.
  void BeginPass();
  // Makes the pass's next column step, painted at once or left for
  // PaintDue; false when the pass is over.
  bool NextColumnStep(bool paint);
  uint32_t glyph_ = 0;
  uint32_t column_ = 0;
  bool glyphRead_ = false;
  bool started_ = false;   // Step has made its first pause
  bool paintDue_ = false;  // the strip moved since its last paint (under FrameLock)

  // Bytes per quarter of a strip row: Columns / 4, at most 64.
  uint32_t Quarter() const;

  std::shared_ptr<Tsiml> engine_;
};
