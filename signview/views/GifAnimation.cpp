#include "GifAnimation.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTransparent = 5;
constexpr int kTableSize = 8;
constexpr int kMaxDelayCs = 65535;

}  // namespace

int GifAnimation::Write(GifFileType* gif, const unsigned char* bytes, int size) {
  auto* self = static_cast<GifAnimation*>(gif->UserData);
  self->bytes_.insert(self->bytes_.end(), bytes, bytes + size);
  return size;
}

GifAnimation::GifAnimation(int width, int height)
    : width_(std::clamp(width, 1, 65535)), height_(std::clamp(height, 1, 65535)) {
  int error = 0;
  gif_ = EGifOpen(this, &GifAnimation::Write, &error);
  if (!gif_) {
    failed_ = true;
    return;
  }
  EGifSetGifVersion(gif_, true);
  GifColorType colors[kTableSize] = {};
  const uint32_t argb[5] = {kWindowGray, kPalette[0], kPalette[1], kPalette[2], kPalette[3]};
  for (int i = 0; i < 5; ++i)
    colors[i] = {static_cast<GifByteType>(argb[i] >> 16 & 0xFF),
                 static_cast<GifByteType>(argb[i] >> 8 & 0xFF),
                 static_cast<GifByteType>(argb[i] & 0xFF)};
  ColorMapObject* map = GifMakeMapObject(kTableSize, colors);
  if (!map || EGifPutScreenDesc(gif_, width_, height_, 8, 0, map) == GIF_ERROR) failed_ = true;
  GifFreeMapObject(map);
  // Loop for ever: the application extension that browsers read.
  static const GifByteType kLoop[3] = {1, 0, 0};
  if (failed_ || EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    failed_ = true;
}

GifAnimation::~GifAnimation() {
  if (gif_) EGifCloseFile(gif_, nullptr);
}

bool GifAnimation::Add(const ClientPicture& picture, int durationMs) {
  if (picture.width != width_ || picture.height != height_) return false;
  // Into a buffer kept from picture to picture: no memory is taken per
  // picture once the animation runs.
  incoming_.resize(picture.pixels.size());
  for (std::size_t i = 0; i < incoming_.size(); ++i) {
    const int index = GifColorIndex(picture.pixels[i]);
    if (index < 0) return false;
    incoming_[i] = static_cast<uint8_t>(index);
  }
  totalMs_ += std::max(durationMs, 1);
  if (!pending_.empty() && incoming_ == pending_) {
    pendingEndMs_ = totalMs_;
    return true;
  }
  if (!pending_.empty()) {
    const int64_t startCs = held_.empty() ? shownCs_ : Cs(heldEndMs_);
    if (Cs(pendingEndMs_) - startCs < kMinDelayCs) {
      // Too short to be seen: the new picture starts where it started, and
      // is one with the held picture when it shows that again.
      if (!held_.empty() && incoming_ == held_) {
        pending_.swap(held_);
        held_.clear();
      } else {
        pending_.swap(incoming_);
      }
      pendingEndMs_ = totalMs_;
      return true;
    }
    if (!held_.empty()) Store(held_, Cs(heldEndMs_) - shownCs_);
    held_.swap(pending_);
    heldEndMs_ = pendingEndMs_;
  }
  pending_.swap(incoming_);
  pendingEndMs_ = totalMs_;
  return true;
}

void GifAnimation::Store(std::vector<uint8_t>& indexes, int64_t delay) {
  shownCs_ += delay;
  // The rectangle of changed pixels (all of the first picture).
  int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
  const bool first = shown_.empty();
  if (!first) {
    left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y) {
      const uint8_t* now = indexes.data() + static_cast<std::size_t>(y) * width_;
      const uint8_t* before = shown_.data() + static_cast<std::size_t>(y) * width_;
      if (std::memcmp(now, before, static_cast<std::size_t>(width_)) == 0) continue;
      top = std::min(top, y);
      bottom = y;
      int x0 = 0, x1 = width_ - 1;
      while (now[x0] == before[x0]) ++x0;
      while (now[x1] == before[x1]) --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
  }
  if (right < 0) {
    // The picture stored before, back after a short one between was merged
    // away: a frame of one unchanged pixel carries its time.
    left = top = right = bottom = 0;
  }
  const int w = right - left + 1, h = bottom - top + 1;
  std::vector<uint8_t>& frame = frame_;
  frame.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const std::size_t row = static_cast<std::size_t>(top + y) * width_ + left;
    for (int x = 0; x < w; ++x) {
      const uint8_t now = indexes[row + x];
      frame[static_cast<std::size_t>(y) * w + x] =
          !first && now == shown_[row + x] ? kTransparent : now;
    }
  }
  // A duration beyond the longest delay goes on in frames that change
  // nothing (one transparent pixel each); none of them shorter than the
  // shortest delay.
  const auto piece = [](int64_t rest) {
    int64_t delay = std::min<int64_t>(rest, kMaxDelayCs);
    const int64_t after = rest - delay;
    if (after > 0 && after < kMinDelayCs) delay -= kMinDelayCs - after;
    return delay;
  };
  int64_t written = piece(delay);
  WriteFrame(left, top, w, h, frame.data(), w, static_cast<int>(written), !first);
  ++stored_;
  const uint8_t none = kTransparent;
  for (delay -= written; delay > 0; delay -= written) {
    written = piece(delay);
    WriteFrame(0, 0, 1, 1, &none, 1, static_cast<int>(written), true);
  }
  // The stored picture is the one shown now; its old buffer is reused.
  shown_.swap(indexes);
  indexes.clear();
}

void GifAnimation::WriteFrame(int left, int top, int width, int height, const uint8_t* indexes,
                              int stride, int delayCs, bool transparent) {
  if (failed_) return;
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayCs;
  control.TransparentColor = transparent ? kTransparent : NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, left, top, width, height, false, nullptr) == GIF_ERROR) {
    failed_ = true;
    return;
  }
  line_.resize(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::memcpy(line_.data(), indexes + static_cast<std::size_t>(y) * stride, line_.size());
    if (EGifPutLine(gif_, line_.data(), width) == GIF_ERROR) {
      failed_ = true;
      return;
    }
  }
}

std::optional<std::vector<uint8_t>> GifAnimation::Finish() {
  if (!pending_.empty()) {
    const int64_t endCs = Cs(pendingEndMs_);
    if (!held_.empty()) {
      const int64_t heldCs = Cs(heldEndMs_) - shownCs_, lastCs = endCs - Cs(heldEndMs_);
      if (lastCs >= kMinDelayCs)
        Store(held_, heldCs);
      else if (heldCs + lastCs >= 2 * kMinDelayCs)
        Store(held_, heldCs - (kMinDelayCs - lastCs));
      else
        held_.clear();  // the last picture takes its whole time
    }
    Store(pending_, std::max<int64_t>(endCs - shownCs_, kMinDelayCs));
  }
  if (!gif_ || stored_ == 0) return std::nullopt;
  const int closed = EGifCloseFile(gif_, nullptr);
  gif_ = nullptr;
  if (failed_ || closed == GIF_ERROR) return std::nullopt;
  return std::move(bytes_);
}
