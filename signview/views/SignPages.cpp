/*
 * Answers the sign's web pages by name. Answer handles the two picture pages itself: it replies at
 * once, hands the work to workers_, or runs the work inline when there are none. Every other name
 * goes to AnswerNow, which builds its response synchronously from the latest snapshot, the packet
 * history or the log. StateJson makes the state.json body, and addState_ lets the runtime add its
 * own fields. A name AnswerNow does not know gets no reply, and Answer returns false for it.
 */
#include "SignPages.h"

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "CodePage1250.h"
#include "PacketsJson.h"
#include "PictureAnswers.h"
#include "ProgramFolders.h"
#include "ShownLayout.h"

namespace {

// Bytes as text in the sign's code page.
QString Decoded(std::span<const uint8_t> bytes) {
  // DecodeCp1250 yields code points, which fromUcs4 turns into the QString.
  const std::u32string text = DecodeCp1250(bytes);
  return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// Bytes up to the first zero, in hex and as text (the sign's code page).
QJsonObject BytesJson(const uint8_t* bytes, std::size_t size) {
  // Stops at the first zero, so the padding of a fixed field is left out; a field with no zero is
  // shown for all size bytes.
  std::size_t n = 0;
  while (n < size && bytes[n] != 0) ++n;
  // Upper-case hex with spaces: bytes 0x41 0x0A give "41 0A".
  return {{"hex", QString::fromLatin1(
                      QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n))
                          .toHex(' ')
                          .toUpper())},
          {"text", Decoded(std::span<const uint8_t>(bytes, n))}};
}

// An answer of the picture pages, never cached: each asks for the sign now.
HttpResponse NeverCached(HttpResponse response) {
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

// A whole number of 64 bits written in decimal digits only.
std::optional<uint64_t> WholeNumber64(const QString& text) {
  // 20 digits is the length of the largest uint64. The digit check lets only plain digits reach
  // toULongLong, whose ok flag then rejects values above the maximum, such as twenty 9s.
  if (text.isEmpty() || text.size() > 20) return std::nullopt;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  bool ok = false;
  const qulonglong value = text.toULongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

HttpResponse NotYet() { return HttpResponse::Text(503, "the sign has not shown a tick yet"); }
}  // namespace

QJsonValue TextEndJson(const EngineSnapshot& s) {
  constexpr uint8_t kEndByte = 0x03;
  std::size_t n = 0;
  while (n < sizeof s.text && s.text[n] != 0) ++n;
  const std::span<const uint8_t> text(s.text, n);
  // The first 0x03 byte in the text gives its position and the text after it: "AB\x03CD" gives at
  // 2 and after "CD". A text without 0x03 gives null.
  const auto end = std::find(text.begin(), text.end(), kEndByte);
  if (end == text.end()) return QJsonValue::Null;
  const auto at = static_cast<std::size_t>(end - text.begin());
  return QJsonObject{
      {"at", static_cast<qint64>(at)}, {"hex", "03"}, {"after", Decoded(text.subspan(at + 1))}};
}

HttpResponse JsonResponse(const QJsonObject& object) {
  HttpResponse response;
  response.type = "application/json";
  response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return response;
}

HttpResponse ResourceResponse(const QString& path, const QByteArray& type) {
  QFile file(path);
  // A resource that cannot be opened is answered 500 with its path.
  if (!file.open(QIODevice::ReadOnly)) return HttpResponse::Text(500, "missing " + path.toUtf8());
  HttpResponse response;
  response.type = type;
  response.body = file.readAll();
  return response;
}

SignPages::SignPages(SignState& state, std::function<void(QJsonObject&)> addState)
    : state_(state), addState_(std::move(addState)), fontDirectories_(ProgramFontDirectories()) {}

std::optional<std::string> ShownJsonOf(const EngineSnapshot& s,
                                       const std::vector<std::string>& fontDirectories) {
  // A snapshot with 0 columns gives none, as does a layout that cannot be made; the caller answers
  // 503 for both.
  if (s.columns <= 0) return std::nullopt;
  const explain::SignGeometry sign{s.columns, s.lines, s.rows, s.color};
  const auto shown =
      explain::ShownLayoutOf(sign, fontDirectories, std::span(s.text, sizeof s.text),
                             std::span(&s.variables[0][0], sizeof s.variables), s.clock);
  if (!shown) return std::nullopt;
  return explain::ShownJson(*shown, sign);
}

bool SignPages::Answer(const QString& name, const HttpRequest& request,
                       const HttpServer::Reply& reply) const {
  if (name == "display.png" || name == "animation.gif") {
    // The step is made here, on this thread, from state_ or history_; only its work may run
    // elsewhere.
    PictureStep step = name == "display.png" ? DisplayPngStep(state_, request.query)
                                             : AnimationGifStep(history_, request.query);
    if (auto* now = std::get_if<HttpResponse>(&step)) {
      reply(NeverCached(std::move(*now)));
    } else if (workers_) {
      workers_->Run(std::get<PictureWork>(std::move(step)),
                    [reply](HttpResponse answer) { reply(NeverCached(std::move(answer))); });
    } else {
      // With no workers, the work runs here and blocks the caller until the picture is made.
      reply(NeverCached(std::get<PictureWork>(step)()));
    }
    // Picture names always return true, even when the reply comes later.
    return true;
  }
  std::optional<HttpResponse> answer = AnswerNow(name, request);
  if (answer) reply(std::move(*answer));
  return answer.has_value();
}

std::optional<HttpResponse> SignPages::AnswerNow(const QString& name,
                                                 const HttpRequest& request) const {
  // The empty name is the root page, served from the Qt resources.
  if (name.isEmpty()) return ResourceResponse(":/web/index.html", "text/html; charset=utf-8");
  if (name == "state.json") {
    const auto snapshot = state_.Latest();
    if (!snapshot) return NotYet();
    return JsonResponse(StateJson(*snapshot));
  }
  if (name == "shown.json") {
    const auto snapshot = state_.Latest();
    if (!snapshot) return NotYet();
    const auto json = ShownJsonOf(*snapshot, fontDirectories_);
    if (!json) return HttpResponse::Text(503, "no font file for the sign's display type");
    HttpResponse response;
    response.type = "application/json";
    response.body = QByteArray::fromStdString(*json);
    // Only shown.json sets no-store here; state.json, packets.json and log set no cache header.
    response.headers.emplace_back("Cache-Control", "no-store");
    return response;
  }
  if (name == "packets.json") {
    HttpResponse response;
    response.type = "application/json";
    response.body = PacketsJson(state_);
    return response;
  }
  if (name == "log") {
    uint64_t since = 0;
    // Without "since", it stays 0.
    if (request.query.hasQueryItem("since")) {
      const auto value = WholeNumber64(request.query.queryItemValue("since"));
      if (!value)
        return HttpResponse::Text(400, "since is a whole number from 0 to 18446744073709551615");
      since = *value;
    }
    QJsonArray lines;
    // Each log line becomes {"n": number, "line": text}.
    for (const auto& [number, text] : state_.LogSince(since))
      lines.append(
          QJsonObject{{"n", static_cast<qint64>(number)}, {"line", QString::fromStdString(text)}});
    return JsonResponse(QJsonObject{{"lines", lines}});
  }
  return std::nullopt;
}

QJsonObject SignPages::StateJson(const EngineSnapshot& s) const {
  QJsonArray variables;
  // Each variable row is shown up to its first zero, as BytesJson does for the text.
  for (const auto& variable : s.variables) variables.append(BytesJson(variable, sizeof variable));
  QJsonObject state{
      {"columns", s.columns},
      {"lines", s.lines},
      {"rows", s.rows},
      {"color", s.color},
      {"text", BytesJson(s.text, sizeof s.text)},
      {"textEnd", TextEndJson(s)},
      {"variables", variables},
      {"moving", s.moving},
      {"flashPhase", s.flashPhase == 1 ? "a" : "b"},
      {"tick", static_cast<qint64>(s.tick)},
  };
  // addState_ runs after the engine's fields are set, so a key it sets replaces the engine's value
  // for that key.
  if (addState_) addState_(state);
  return state;
}
