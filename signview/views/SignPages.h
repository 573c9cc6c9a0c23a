#pragma once
// What one sign answers over HTTP, below whatever path the server puts it
// at ("/" for a single sign, "/sign/NAME/" on a wall):
//   page           the live page (web/index.html)
//   display.png    the window's picture of the last tick (PictureAnswers.h)
//   animation.gif  the last seconds, with a history (PictureAnswers.h)
//                  (both made by the workers, PictureWorkers.h)
//   state.json     geometry, parameters, text, variables, flash phase …
//   log            recent log lines as JSON (?since=N: lines after N, N a
//                  whole number from 0 to 2^64 - 1; else 400)
//   packets.json   the last packets taken, explained (PacketsJson.h)
//   shown.json     what each row shows, from a layout pass over the text,
//                  variables and clock of the last tick (ShownLayout.h)
// Main thread; the sign's state (and history) must outlive the pages.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QString>

#include "HttpMessage.h"
#include "HttpServer.h"
#include "PictureWorkers.h"
#include "SignHistory.h"
#include "SignState.h"

class SignPages {
public:
  // addState adds what the program knows beyond the engine (device
  // parameters, packet count) to state.json.
  SignPages(SignState& state, std::function<void(QJsonObject&)> addState);

  // Serves animation.gif from history (none: 404).
  void SetHistory(const SignHistory* history) { history_ = history; }

  // Where display.png and animation.gif are made; it must outlive the
  // pages.
  void SetWorkers(PictureWorkers* workers) { workers_ = workers; }

  // Answers a request for name ("", "display.png", "state.json", "log",
  // "animation.gif", "packets.json", "shown.json"; "" is the live page) through reply,
  // at once or, for the pictures, once the workers are done. False for
  // any other name (reply is not called).
  bool Answer(const QString& name, const HttpRequest& request,
              const HttpServer::Reply& reply) const;

  // The JSON of state.json for a snapshot.
  QJsonObject StateJson(const EngineSnapshot& snapshot) const;

  SignState& State() const { return state_; }

  // Where shown.json's layout pass finds the font files (default: the
  // program's folders).
  void SetFontDirectories(std::vector<std::string> directories) {
    fontDirectories_ = std::move(directories);
  }

private:
  // The answers made at once.
  std::optional<HttpResponse> AnswerNow(const QString& name, const HttpRequest& request) const;

  SignState& state_;
  const SignHistory* history_ = nullptr;
  PictureWorkers* workers_ = nullptr;
  std::function<void(QJsonObject&)> addState_;
  std::vector<std::string> fontDirectories_;
};

// The body of shown.json for a snapshot: what each row shows as the
// engine's layout pass draws the snapshot's text, or none when no engine
// could lay it out (no font file for its geometry).
std::optional<std::string> ShownJsonOf(const EngineSnapshot& snapshot,
                                       const std::vector<std::string>& fontDirectories);
// Where the text a sign holds (its bytes up to the first zero) has its end
// byte 0x03, and what follows it: {"at": N, "hex": "03", "after": "…"},
// with N the end byte's place in the text (characters before it, as the
// text field counts them) and after the text beyond it; null when the
// text has no end byte. Pages show the text up to it.
QJsonValue TextEndJson(const EngineSnapshot& snapshot);

// A JSON answer, compact.
HttpResponse JsonResponse(const QJsonObject& object);
// A file of the program's resources (":/web/…") with its type.
HttpResponse ResourceResponse(const QString& path, const QByteArray& type);
