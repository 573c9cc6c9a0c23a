#pragma once
// Animated GIF files of window pictures, for pictures from any source (a
// rendered run, the live sign's recent ticks, the window): each picture is
// added with how long it shows.
//
// The pictures have at most the window's five colours (its gray and the
// four LED colours), so the file has one global colour table of eight
// entries: the five colours, and index 5 for "as the picture before". A
// picture is stored only where it differs from the picture before, as the
// smallest rectangle that holds every changed pixel, with the unchanged
// pixels inside it given index 5 (transparent: the picture before shows
// through); a picture equal to the one before only lengthens that one. The
// animation loops for ever.
//
// No frame lasts less than kMinDelayCs: browsers show shorter ones for 10
// hundredths. A picture that would get less is merged into its neighbour:
// into the picture after it (which then starts where it started), or, the
// last picture, which is what the source showed at its end and so is kept,
// takes the missing hundredths from the picture before it (both whole when
// that one has kMinDelayCs to spare, else it takes that one's whole time).
// An animation of one picture lasts at least kMinDelayCs. Every other
// frame's delay and bytes are the same as without the rule.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ClientPicture.h"

struct GifFileType;

class GifAnimation {
public:
  static constexpr int kMinDelayCs = 2;

  // An animation of width × height pixels (each 1 to 65535).
  GifAnimation(int width, int height);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Adds a picture shown for durationMs (at least 1). Delays are kept in
  // the file's unit, 10 ms, each rounded so that the durations add up to
  // the total shown so far (but for the merges above). Returns false,
  // adding nothing, when the picture has another size or a colour outside
  // the window's five.
  bool Add(const ClientPicture& picture, int durationMs);

  // The file's bytes: every picture added, then the trailer. Nothing when
  // no picture was added. The animation is finished then: Add and Finish
  // must not be called again.
  std::optional<std::vector<uint8_t>> Finish();

  // Pictures stored so far (pictures equal to the one before, or merged
  // into a neighbour, not counted; the last two added are counted once
  // they are stored, by Add of further pictures or by Finish).
  int StoredFrames() const { return stored_; }

private:
  static int64_t Cs(int64_t ms) { return (ms + 5) / 10; }
  // Writes indexes as the next frame, delayCs long, over shown_.
  void Store(std::vector<uint8_t>& indexes, int64_t delayCs);
  void WriteFrame(int left, int top, int width, int height, const uint8_t* indexes, int stride,
                  int delayCs, bool transparent);
  static int Write(GifFileType* gif, const unsigned char* bytes, int size);

  GifFileType* gif_ = nullptr;

  int width_, height_;
  // Colour indexes of: the picture being added; the last picture added,
  // whose time still grows; the one before it, held back so that a short
  // last picture can take time from it; the last picture stored.
  std::vector<uint8_t> incoming_, pending_, held_, shown_;
  int64_t totalMs_ = 0;                       // the time of everything added
  int64_t pendingEndMs_ = 0, heldEndMs_ = 0;  // where each ends, in that time
  int64_t shownCs_ = 0;                       // the end of everything stored, in delays written
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> frame_;  // the rectangle being stored
  std::vector<uint8_t> line_;   // one line of a frame, for the encoder
  int stored_ = 0;
  bool failed_ = false;  // the encoder refused something
};

// The colour index of a window pixel in such a file: 0 gray, 1 black,
// 2 red, 3 green, 4 yellow; -1 for any other colour.
inline int GifColorIndex(uint32_t argb) {
  switch (argb) {
    case kWindowGray: return 0;
    case kPalette[0]: return 1;
    case kPalette[1]: return 2;
    case kPalette[2]: return 3;
    case kPalette[3]: return 4;
    default: return -1;
  }
}
