#include "HttpView.h"

HttpView::HttpView(SignState& state, std::function<void(QJsonObject&)> addState, QObject* parent)
    : QObject(parent),
      pages_(state, std::move(addState)),
      waits_(state, [this] { return *pages_.Answer("state.json", {}); }),
      server_(std::make_unique<HttpServer>()),
      push_(new LedPush(
          1,
          [](const QString& path) -> std::optional<std::vector<int>> {
            if (path != "/leds") return std::nullopt;
            return std::vector<int>{0};
          },
          [&state](int) { return state.Latest(); }, this)) {
  for (const char* name :
       {"display.png", "animation.gif", "state.json", "log", "packets.json", "shown.json"})
    server_->Get(QString("/") + name, [this, name = QString(name)](const HttpRequest& request) {
      return *pages_.Answer(name, request);
    });
  server_->GetLater("/wait", [this](const HttpRequest& request, HttpServer::Reply reply) {
    waits_.Take(request, std::move(reply));
  });
  server_->Get("/", [this](const HttpRequest& request) { return *pages_.Answer("", request); });
  server_->Get("/leds.js", [](const HttpRequest&) {
    return ResourceResponse(":/web/leds.js", "text/javascript; charset=utf-8");
  });
  server_->Upgrade("/leds",
                   [this](QTcpSocket* socket, const HttpRequest&) { push_->Take(socket); });
}

HttpView::~HttpView() {
  // The pages' sockets go before the server that counts them.
  delete push_;
  push_ = nullptr;
}

quint16 HttpView::Listen(const QHostAddress& address, quint16 port) {
  return server_->Listen(address, port);
}
