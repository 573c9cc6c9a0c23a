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
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ClientPicture.h"

struct GifFileType;

class GifAnimation {
public:
  // An animation of width × height pixels (each 1 to 65535).
  GifAnimation(int width, int height);
  ~GifAnimation();
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;

  // Adds a picture shown for durationMs (at least 1). Delays are kept in
  // the file's unit, 10 ms, each rounded so that the durations add up to
  // the total shown so far. Returns false, adding nothing, when the
  // picture has another size or a colour outside the window's five.
  bool Add(const ClientPicture& picture, int durationMs);

  // The file's bytes: every picture added, then the trailer. Nothing when
  // no picture was added. The animation is finished then: Add and Finish
  // must not be called again.
  std::optional<std::vector<uint8_t>> Finish();

  // Pictures stored so far (pictures equal to the one before not counted;
  // the last one added is counted once it is stored, by Add of a different
  // picture or by Finish).
  int StoredFrames() const { return stored_; }

private:
  void Store();  // writes pending_ with its duration
  void WriteFrame(int left, int top, int width, int height, const uint8_t* indexes, int stride,
                  int delayCs, bool transparent);
  static int Write(GifFileType* gif, const unsigned char* bytes, int size);

  GifFileType* gif_ = nullptr;

  int width_, height_;
  std::vector<uint8_t> incoming_;  // colour indexes of the picture being added
  std::vector<uint8_t> pending_;   // colour indexes of the picture not yet stored
  int64_t pendingMs_ = 0;
  std::vector<uint8_t> shown_;  // colour indexes of the last picture stored
  int64_t shownMs_ = 0;         // time at the end of everything stored
  int64_t shownCs_ = 0;         // the same in delays written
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
