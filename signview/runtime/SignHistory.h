#pragma once
// What a sign showed over its last minute, for animations of the live sign
// (/animation.gif, the simulation window's "Save last 10 seconds as GIF…").
//
// It keeps LED states, not pictures: for each tick the colour codes of the
// flash phase that tick showed, packed 2 bits per LED, and only when they
// differ from what the tick before showed; a picture lasts until the next
// one begins. Each sign row is kept on its own and shared with the picture
// before (or the one before that, as a flashing text alternates two
// pictures) when it is equal there, so a moving text in one row costs only
// that row per tick. A tick that shows what the one before showed stores
// nothing and allocates nothing.
//
// Bounded: pictures that ended more than KeepMs() ago are dropped, and at
// most kMaxPictures are kept. At 240 × 20 × 4 LEDs a picture is at most
// 4800 bytes, so a minute of pictures that change in every row at every
// tick holds about 3.1 MB (never more than 3.34 MB, MaxBytes); a static
// sign holds one picture, 10 kB with the memory the ticks are packed in.
//
// Thread-safe; plain C++. Times are milliseconds on a clock that never
// goes back (the steady clock unless SetClock chose another).
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "EngineSnapshot.h"

class SignHistory {
public:
  static constexpr int64_t kKeepMs = 60000;
  // A minute of ticks of 100 ms, with room for ticks that come early.
  static constexpr std::size_t kMaxPictures = 640;

  // One row of a sign's LEDs: (lines × columns) colour codes, four to a
  // byte, the first LED in the lowest two bits.
  using PackedRow = std::vector<uint8_t>;

  // A picture the sign showed from fromMs until toMs.
  struct Picture {
    int64_t fromMs = 0;
    int64_t toMs = 0;
    int columns = 0, lines = 0, rows = 0;
    std::vector<std::shared_ptr<const PackedRow>> packedRows;  // one per sign row

    // The colour codes (0-3) of every LED, row by row from the top as a
    // snapshot holds them: index (row × lines + line) × columns + column.
    // Into leds, whose memory is reused.
    void Unpack(std::vector<uint8_t>& leds) const;
  };

  explicit SignHistory(int64_t keepMs = kKeepMs);
  SignHistory(const SignHistory&) = delete;
  SignHistory& operator=(const SignHistory&) = delete;

  // The clock of Add, End and Recent (the steady clock at first).
  void SetClock(std::function<int64_t()> nowMs);
  int64_t NowMs() const;

  // A tick finished showing snapshot now: the LEDs of the flash phase it
  // showed (ledsA when flashPhase is 1, else ledsB). A snapshot without a
  // whole geometry is ignored.
  void Add(const EngineSnapshot& snapshot);
  // The sign stopped showing now (its engine stopped): the last picture
  // ends here, and the next Add starts anew.
  void End();

  // What the sign showed in the last ms milliseconds up to now, oldest
  // first, each picture's times cut to that span; only the pictures of the
  // geometry shown last, back to the first of another geometry. The picture
  // shown now is always the last, even when it began just now (then it
  // spans no time). Empty when nothing was shown then.
  std::vector<Picture> Recent(int64_t ms) const;

  // Pictures kept now, and the bytes they hold (their rows, each shared row
  // counted once, and the bookkeeping of each picture).
  std::size_t Pictures() const;
  std::size_t Bytes() const;
  // The most Bytes() can be for a sign of this geometry.
  static std::size_t MaxBytes(int columns, int lines, int rows);
  int64_t KeepMs() const { return keepMs_; }

  // The same with the time given, for tests and callers with a clock of
  // their own.
  void AddAt(const EngineSnapshot& snapshot, int64_t nowMs);
  void EndAt(int64_t nowMs);
  std::vector<Picture> RecentAt(int64_t ms, int64_t nowMs) const;

private:
  static constexpr int64_t kOpen = INT64_MAX;  // a picture still shown
  // Pictures before the last one whose rows a new picture may share.
  static constexpr std::size_t kShareDepth = 2;

  void Drop(int64_t nowMs);

  const int64_t keepMs_;
  std::function<int64_t()> clock_;
  mutable std::mutex mutex_;
  std::deque<Picture> pictures_;
  std::vector<uint8_t> scratch_;  // the incoming tick, packed row after row
};
