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
#include <QUrlQuery>

#include "HttpMessage.h"
#include "SignHistory.h"
#include "SignState.h"

inline constexpr int kMaxServedScale = 4;
inline constexpr int kMaxAnimationSeconds = 60;
inline constexpr int kDefaultAnimationSeconds = 10;

HttpResponse DisplayPngAnswer(const SignState& state, const QUrlQuery& query);

// history may be null: a sign that keeps none answers 404.
HttpResponse AnimationGifAnswer(const SignHistory* history, const QUrlQuery& query);
