/*
 * Checks the picture pages' queries on the calling thread and returns either a finished answer or
 * a PictureWork lambda. Number and WholeNumber parse "scale" and "seconds". The snapshot or the
 * history's pictures are moved into the lambda, so the work needs nothing from the sign when it
 * later runs.
 */
#include "PictureAnswers.h"

#include <optional>

#include "HistoryAnimation.h"
#include "PictureRender.h"
#include "PngImage.h"

namespace {

// Every text answer ends with a newline.
HttpAnswer Text(int status, const QByteArray& text) { return {status, "text/plain", text + "\n"}; }

// A whole number from min to max written in decimal digits only.
std::optional<int> WholeNumber(const QString& text, int min, int max) {
  // At most six digits keeps the value at 999999 or below, so value * 10 cannot overflow int
  // before the range check.
  if (text.isEmpty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (const QChar c : text) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - '0');
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

// ?name=N from min to max, or fallback when the query has no such item.
std::optional<int> Number(const QUrlQuery& query, const QString& name, int min, int max,
                          int fallback) {
  // Only a missing item falls back; a present item that is empty or not made of digits gives none,
  // so "?scale=" is answered 400.
  if (!query.hasQueryItem(name)) return fallback;
  return WholeNumber(query.queryItemValue(name), min, max);
}

}  // namespace

PictureStep DisplayPngStep(const SignState& state, const QUrlQuery& query) {
  const QString phase = query.queryItemValue("phase").toLower();
  if (!phase.isEmpty() && phase != "a" && phase != "b") return Text(400, "phase is a or b");
  const auto scale = Number(query, "scale", 1, kMaxServedScale, 1);
  if (!scale) return Text(400, "scale is a whole number from 1 to 4");
  auto snapshot = state.Latest();
  if (!snapshot) return Text(503, "the sign has not shown a tick yet");
  // With no phase asked for, the picture shows the phase the snapshot is in: flashPhase 1 is phase
  // a, any other value is b.
  const bool phaseA = phase.isEmpty() ? snapshot->flashPhase == 1 : phase == "a";
  // The snapshot is moved into the lambda, so the work owns its copy and holds no reference to
  // state.
  return PictureWork([snapshot = std::move(*snapshot), phaseA, scale = *scale]() -> HttpAnswer {
    return {200, "image/png", EncodePng(ScalePicture(RenderPicture(snapshot, phaseA), scale))};
  });
}

PictureStep AnimationGifStep(const SignHistory* history, const QUrlQuery& query) {
  if (!history) return Text(404, "this sign keeps no history");
  const auto seconds = Number(query, "seconds", 1, kMaxAnimationSeconds, kDefaultAnimationSeconds);
  if (!seconds) return Text(400, "seconds is a whole number from 1 to 60");
  const auto scale = Number(query, "scale", 1, kMaxServedScale, 1);
  if (!scale) return Text(400, "scale is a whole number from 1 to 4");
  // The copy shares the history's rows (they are never changed).
  auto pictures = history->Recent(int64_t{*seconds} * 1000);
  return PictureWork([pictures = std::move(pictures), scale = *scale]() -> HttpAnswer {
    const auto gif = HistoryGif(pictures, scale);
    // HistoryGif gives none for an empty span of history; that is answered 503 from inside the
    // work, not before it starts.
    if (!gif) return Text(503, "the sign has shown nothing in that time");
    return {200, "image/gif",
            QByteArray(reinterpret_cast<const char*>(gif->data()),
                       static_cast<qsizetype>(gif->size()))};
  });
}
