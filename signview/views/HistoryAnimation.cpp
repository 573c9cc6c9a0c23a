/*
 * Renders each history picture as the window would, scales it and feeds it to one GifAnimation
 * sized by the first picture that renders; a later picture of another size makes Add fail,
 * refusing the whole GIF.
 */
#include "HistoryAnimation.h"

#include <algorithm>
#include <climits>

#include "GifAnimation.h"
#include "PictureRender.h"

std::optional<std::vector<uint8_t>> HistoryGif(const std::vector<SignHistory::Picture>& pictures,
                                               int scale) {
  std::optional<GifAnimation> gif;
  std::vector<uint8_t> leds;  // reused from picture to picture
  for (const SignHistory::Picture& shown : pictures) {
    shown.Unpack(leds);
    ClientPicture picture = RenderLedPicture(shown.columns, shown.lines, shown.rows, leds);
    if (picture.width <= 0) continue;
    if (scale > 1) picture = ScalePicture(picture, scale);
    if (!gif) gif.emplace(picture.width, picture.height);
    // Add needs at least 1 ms: a picture whose fromMs equals toMs still counts 1.
    const int64_t ms = std::clamp<int64_t>(shown.toMs - shown.fromMs, 1, INT_MAX);
    if (!gif->Add(picture, static_cast<int>(ms))) return std::nullopt;
  }
  if (!gif) return std::nullopt;
  return gif->Finish();
}
