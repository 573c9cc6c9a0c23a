#pragma once
// What the sign's picture pages answer over HTTP, made from the sign's
// state and history as status, type and bytes, so that any HTTP server can
// serve them with a line each:
//   GET /display.png     the window's picture of the last tick
//                        ?phase=a|b: that flash phase (default: the one shown)
//                        ?scale=N: enlarged N times (1 to 4, default 1)
//   GET /animation.gif   what the sign showed in the last seconds, animated
//                        ?seconds=N: 1 to 60 (default 10); ?scale=N as above
// A bad query gets 400 with the reason, a sign that has shown nothing yet
// 503.
//
// Making a picture, and more so an animation, takes long on a large sign,
// so each answer comes in two steps: what is read from the sign (checked
// query, a copy of the snapshot or of the history) on the thread that owns
// it, and the work that makes the picture from that copy, on any thread
// (PictureWorkers.h runs it on a worker).
#include <functional>
#include <variant>

#include <QByteArray>
#include <QUrlQuery>

#include "SignHistory.h"
#include "SignState.h"

struct HttpAnswer {
  int status = 200;
  QByteArray type;  // the Content-Type
  QByteArray body;
  int retryAfterSeconds = 0;  // when above 0, a Retry-After field
};

// The work that makes a picture's answer from a copy of what the sign
// showed; it holds no reference to the sign and may run on any thread.
using PictureWork = std::function<HttpAnswer()>;
// The answer at once (a bad query, nothing to show), or the work to make it.
using PictureStep = std::variant<HttpAnswer, PictureWork>;

inline constexpr int kMaxServedScale = 4;
inline constexpr int kMaxAnimationSeconds = 60;
inline constexpr int kDefaultAnimationSeconds = 10;

PictureStep DisplayPngStep(const SignState& state, const QUrlQuery& query);

// history may be null: a sign that keeps none answers 404.
PictureStep AnimationGifStep(const SignHistory* history, const QUrlQuery& query);
