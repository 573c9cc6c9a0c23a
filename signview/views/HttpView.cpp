#include "HttpView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include "CodePage1250.h"
#include "PictureAnswers.h"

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

HttpResponse Answer(const QByteArray& type, const QByteArray& body) {
  HttpResponse response;
  response.type = type;
  response.body = body;
  return response;
}

HttpResponse Json(const QJsonDocument& doc) {
  return Answer("application/json", doc.toJson(QJsonDocument::Compact));
}

// An answer of the picture pages, never cached: each asks for the sign now.
HttpResponse Response(const HttpAnswer& answer) {
  HttpResponse response = Answer(answer.type, answer.body);
  response.status = answer.status;
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

HttpResponse NotYet() { return HttpResponse::Text(503, "the sign has not shown a tick yet"); }
}  // namespace

HttpView::HttpView(SignState& state, std::function<void(QJsonObject&)> addState, QObject* parent)
    : QObject(parent),
      state_(state),
      addState_(std::move(addState)),
      server_(std::make_unique<HttpServer>()) {
  server_->Get("/", [](const HttpRequest&) {
    QFile page(":/web/index.html");
    page.open(QIODevice::ReadOnly);
    return Answer("text/html; charset=utf-8", page.readAll());
  });
  server_->Get("/display.png", [this](const HttpRequest& request) {
    return Response(DisplayPngAnswer(state_, request.query));
  });
  server_->Get("/animation.gif", [this](const HttpRequest& request) {
    return Response(AnimationGifAnswer(history_, request.query));
  });
  server_->Get("/state.json", [this](const HttpRequest&) {
    const auto snapshot = state_.Latest();
    if (!snapshot) return NotYet();
    return Json(QJsonDocument(StateJson(*snapshot)));
  });
  server_->Get("/log", [this](const HttpRequest& request) {
    const uint64_t since = request.query.queryItemValue("since").toULongLong();
    QJsonArray lines;
    for (const auto& [number, text] : state_.LogSince(since))
      lines.append(
          QJsonObject{{"n", static_cast<qint64>(number)}, {"line", QString::fromStdString(text)}});
    return Json(QJsonDocument(QJsonObject{{"lines", lines}}));
  });
}

HttpView::~HttpView() = default;

quint16 HttpView::Listen(const QHostAddress& address, quint16 port) {
  return server_->Listen(address, port);
}

QJsonObject HttpView::StateJson(const EngineSnapshot& s) const {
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
