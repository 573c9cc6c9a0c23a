#include "SignPages.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "CodePage1250.h"
#include "PacketsJson.h"
#include "PictureAnswers.h"
#include "ProgramFolders.h"
#include "ShownLayout.h"

namespace {

// Bytes up to the first zero, in hex and as text (the sign's code page).
QJsonObject BytesJson(const uint8_t* bytes, std::size_t size) {
  std::size_t n = 0;
  while (n < size && bytes[n] != 0) ++n;
  const std::u32string text = DecodeCp1250(std::span<const uint8_t>(bytes, n));
  return {{"hex", QString::fromLatin1(
                      QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n))
                          .toHex(' ')
                          .toUpper())},
          {"text", QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()))}};
}

// An answer of the picture pages, never cached: each asks for the sign now.
HttpResponse Response(const HttpAnswer& answer) {
  HttpResponse response;
  response.status = answer.status;
  response.type = answer.type;
  response.body = answer.body;
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

HttpResponse NotYet() { return HttpResponse::Text(503, "the sign has not shown a tick yet"); }
}  // namespace

HttpResponse JsonResponse(const QJsonObject& object) {
  HttpResponse response;
  response.type = "application/json";
  response.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return response;
}

HttpResponse ResourceResponse(const QString& path, const QByteArray& type) {
  QFile file(path);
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
  if (s.columns <= 0) return std::nullopt;
  const explain::SignGeometry sign{s.columns, s.lines, s.rows, s.color};
  const auto shown =
      explain::ShownLayoutOf(sign, fontDirectories, std::span(s.text, sizeof s.text),
                             std::span(&s.variables[0][0], sizeof s.variables), s.clock);
  if (!shown) return std::nullopt;
  return explain::ShownJson(*shown, sign);
}

std::optional<HttpResponse> SignPages::Answer(const QString& name,
                                              const HttpRequest& request) const {
  if (name.isEmpty()) return ResourceResponse(":/web/index.html", "text/html; charset=utf-8");
  if (name == "display.png") return Response(DisplayPngAnswer(state_, request.query));
  if (name == "animation.gif") return Response(AnimationGifAnswer(history_, request.query));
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
    const uint64_t since = request.query.queryItemValue("since").toULongLong();
    QJsonArray lines;
    for (const auto& [number, text] : state_.LogSince(since))
      lines.append(
          QJsonObject{{"n", static_cast<qint64>(number)}, {"line", QString::fromStdString(text)}});
    return JsonResponse(QJsonObject{{"lines", lines}});
  }
  return std::nullopt;
}

QJsonObject SignPages::StateJson(const EngineSnapshot& s) const {
  QJsonArray variables;
  for (const auto& variable : s.variables) variables.append(BytesJson(variable, sizeof variable));
  QJsonObject state{
      {"columns", s.columns},
      {"lines", s.lines},
      {"rows", s.rows},
      {"color", s.color},
      {"text", BytesJson(s.text, sizeof s.text)},
      {"variables", variables},
      {"moving", s.moving},
      {"flashPhase", s.flashPhase == 1 ? "a" : "b"},
      {"tick", static_cast<qint64>(s.tick)},
  };
  if (addState_) addState_(state);
  return state;
}
