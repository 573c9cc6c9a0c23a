/*
 * Keeps the sign's recent pictures as two-bit colour codes per LED. AddAt packs a tick into
 * scratch_ and returns if it equals the open last picture; otherwise it closes that picture,
 * appends a new one that shares equal rows with the pictures just before, and lets Drop trim by
 * age and count. RecentAt walks back from the newest picture and cuts times to the asked span. One
 * mutex guards the clock, the pictures and scratch_; the calls without a time read the clock first
 * and then lock again in the timed call.
 */
#include "SignHistory.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <unordered_set>

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Packs count colour codes (their low two bits) four to a byte, the first
// in the lowest bits; to must hold (count + 3) / 4 bytes. Eight codes at a
// time where the machine is little-endian.
void Pack(const uint8_t* from, std::size_t count, uint8_t* to) {
  // Each step folds neighbours together. After the mask, byte k holds code k in its low bits; the
  // shift by 6 moves each odd byte's code beside the even byte below it, and the shift by 12 moves
  // each second pair beside the first. So codes 1, 2, 3, 0 in bytes 0-3 become 1 | 2<<2 | 3<<4 |
  // 0<<6 = 0x39 in to[i/4].
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= count; i += 8) {
      uint64_t v;
      std::memcpy(&v, from + i, 8);
      v &= 0x0303030303030303u;
      v = (v | v >> 6) & 0x000F000F000F000Fu;   // pairs in every other byte
      v = (v | v >> 12) & 0x000000FF000000FFu;  // fours in bytes 0 and 4
      to[i / 4] = static_cast<uint8_t>(v);
      to[i / 4 + 1] = static_cast<uint8_t>(v >> 32);
    }
  }
  // The rest, four codes a byte, from where the eight-code loop stopped; that is a multiple of
  // eight, so i / 4 is the right byte. A last partial byte keeps zeros in its unused high bits.
  for (; i < count; i += 4) {
    uint8_t byte = 0;
    for (std::size_t k = 0; k < 4 && i + k < count; ++k)
      byte = static_cast<uint8_t>(byte | (from[i + k] & 3) << (2 * k));
    to[i / 4] = byte;
  }
}

// For example 96 columns × 7 lines is 672 LEDs, 168 bytes; 5 LEDs round up to 2 bytes.
std::size_t RowBytes(int columns, int lines) {
  return (static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines) + 3) / 4;
}

// What a row costs beside its bytes: the vector and the shared pointer's
// control block (made together by make_shared), and its pointer in a
// picture.
constexpr std::size_t kRowBookkeeping =
    sizeof(SignHistory::PackedRow) + 32 + sizeof(std::shared_ptr<const SignHistory::PackedRow>);

}  // namespace

void SignHistory::Picture::Unpack(std::vector<uint8_t>& leds) const {
  const std::size_t rowLeds = static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines);
  leds.resize(rowLeds * packedRows.size());
  uint8_t* to = leds.data();
  for (const auto& row : packedRows) {
    const uint8_t* bytes = row->data();
    // LED i sits in byte i / 4 at bits 2 × (i mod 4), so LED 6 is bits 4-5 of byte 1.
    for (std::size_t i = 0; i < rowLeds; ++i) *to++ = bytes[i >> 2] >> (2 * (i & 3)) & 3;
  }
}

SignHistory::SignHistory(int64_t keepMs) : keepMs_(keepMs), clock_(SteadyMs) {}

void SignHistory::SetClock(std::function<int64_t()> nowMs) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(nowMs);
}

// The clock runs while mutex_ is held, so it must not call back into this history.
int64_t SignHistory::NowMs() const {
  std::lock_guard lock(mutex_);
  return clock_();
}

void SignHistory::Add(const EngineSnapshot& snapshot) { AddAt(snapshot, NowMs()); }

void SignHistory::End() { EndAt(NowMs()); }

std::vector<SignHistory::Picture> SignHistory::Recent(int64_t ms) const {
  return RecentAt(ms, NowMs());
}

void SignHistory::AddAt(const EngineSnapshot& snapshot, int64_t nowMs) {
  const int columns = snapshot.columns, lines = snapshot.lines, rows = snapshot.rows;
  // Checked before the lock: a snapshot without geometry, or with too few LEDs for rows × lines ×
  // columns, changes nothing, not even the open picture.
  if (columns <= 0 || lines <= 0 || rows <= 0) return;
  const std::size_t rowLeds = static_cast<std::size_t>(columns) * static_cast<std::size_t>(lines);
  const std::vector<uint8_t>& leds = snapshot.flashPhase == 1 ? snapshot.ledsA : snapshot.ledsB;
  if (leds.size() < rowLeds * static_cast<std::size_t>(rows)) return;
  const std::size_t rowBytes = RowBytes(columns, lines);

  std::lock_guard lock(mutex_);
  // Packed into memory kept from tick to tick.
  scratch_.resize(rowBytes * static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r)
    Pack(leds.data() + rowLeds * static_cast<std::size_t>(r), rowLeds,
         scratch_.data() + rowBytes * static_cast<std::size_t>(r));
  const auto sameGeometry = [&](const Picture& p) {
    return p.columns == columns && p.lines == lines && p.rows == rows;
  };
  const auto rowEquals = [&](const Picture& p, int r) {
    return std::memcmp(p.packedRows[static_cast<std::size_t>(r)]->data(),
                       scratch_.data() + rowBytes * static_cast<std::size_t>(r), rowBytes) == 0;
  };

  // Only an open last picture is compared; after End the next tick always starts a new picture,
  // even one equal to the last.
  if (!pictures_.empty() && pictures_.back().toMs == kOpen && sameGeometry(pictures_.back())) {
    bool same = true;
    for (int r = 0; r < rows && same; ++r) same = rowEquals(pictures_.back(), r);
    if (same) return;  // the picture shown goes on
  }
  // A change of picture or of geometry ends the open picture at this tick, so pictures never
  // overlap.
  if (!pictures_.empty() && pictures_.back().toMs == kOpen) pictures_.back().toMs = nowMs;

  Picture picture;
  picture.fromMs = nowMs;
  picture.toMs = kOpen;
  picture.columns = columns;
  picture.lines = lines;
  picture.rows = rows;
  picture.packedRows.reserve(static_cast<std::size_t>(rows));
  // Back 1 is the picture just ended and back 2 the one before it, so a text flashing between two
  // pictures reuses both; rows of another geometry are never shared.
  const std::size_t depth = std::min(kShareDepth, pictures_.size());
  for (int r = 0; r < rows; ++r) {
    std::shared_ptr<const PackedRow> row;
    for (std::size_t back = 1; back <= depth && !row; ++back) {
      const Picture& before = pictures_[pictures_.size() - back];
      if (sameGeometry(before) && rowEquals(before, r))
        row = before.packedRows[static_cast<std::size_t>(r)];
    }
    if (!row) {
      const uint8_t* bytes = scratch_.data() + rowBytes * static_cast<std::size_t>(r);
      row = std::make_shared<const PackedRow>(bytes, bytes + rowBytes);
    }
    picture.packedRows.push_back(std::move(row));
  }
  pictures_.push_back(std::move(picture));
  Drop(nowMs);
}

void SignHistory::EndAt(int64_t nowMs) {
  std::lock_guard lock(mutex_);
  if (!pictures_.empty() && pictures_.back().toMs == kOpen) pictures_.back().toMs = nowMs;
  Drop(nowMs);
}

void SignHistory::Drop(int64_t nowMs) {
  // The front is the oldest, so the age loop stops at the first picture still open or still within
  // keepMs_. With keepMs_ 60000 at now 100000, pictures that ended at or before 40000 go.
  while (!pictures_.empty() && pictures_.front().toMs != kOpen &&
         pictures_.front().toMs <= nowMs - keepMs_)
    pictures_.pop_front();
  while (pictures_.size() > kMaxPictures) pictures_.pop_front();
}

std::vector<SignHistory::Picture> SignHistory::RecentAt(int64_t ms, int64_t nowMs) const {
  // Walks from the newest picture back, so the first one ending at or before from ends the walk.
  // With now 10000 and ms 3000, from is 7000: a picture shown 6000-8000 is cut to 7000-8000, and
  // the open one from 9500 becomes 9500-10000.
  const int64_t from = nowMs - std::max<int64_t>(ms, 0);
  std::vector<Picture> recent;
  std::lock_guard lock(mutex_);
  if (pictures_.empty()) return recent;
  const Picture& last = pictures_.back();
  for (auto it = pictures_.rbegin(); it != pictures_.rend(); ++it) {
    if (it->columns != last.columns || it->lines != last.lines || it->rows != last.rows) break;
    const int64_t to = std::min(it->toMs, nowMs);
    if (to <= from) break;
    const int64_t start = std::max(it->fromMs, from);
    // Shown for no time, or after now; the picture shown now is kept
    // however short, as it is what the sign shows.
    if (start > to || (start == to && it->toMs != kOpen)) continue;
    // The copy shares the row pointers, so the rows outlive their dropping from the history.
    Picture p = *it;
    p.fromMs = start;
    p.toMs = to;
    recent.push_back(std::move(p));
  }
  std::reverse(recent.begin(), recent.end());
  return recent;
}

std::size_t SignHistory::Pictures() const {
  std::lock_guard lock(mutex_);
  return pictures_.size();
}

std::size_t SignHistory::Bytes() const {
  std::lock_guard lock(mutex_);
  std::unordered_set<const PackedRow*> counted;
  std::size_t bytes = scratch_.capacity();
  for (const Picture& p : pictures_) {
    bytes += sizeof(Picture) + p.packedRows.capacity() * sizeof(p.packedRows[0]);
    for (const auto& row : p.packedRows)
      if (counted.insert(row.get()).second) bytes += kRowBookkeeping + row->capacity();
  }
  return bytes;
}

// The worst case: scratch_ for every row, plus kMaxPictures pictures that share no row; negative
// sizes count as zero.
std::size_t SignHistory::MaxBytes(int columns, int lines, int rows) {
  const std::size_t r = static_cast<std::size_t>(std::max(rows, 0));
  const std::size_t rowBytes = RowBytes(std::max(columns, 0), std::max(lines, 0));
  return r * rowBytes +
         kMaxPictures * (sizeof(Picture) + r * (sizeof(std::shared_ptr<const PackedRow>) +
                                                kRowBookkeeping + rowBytes));
}
