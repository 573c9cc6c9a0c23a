/*
 * Wires one sign's state into an HttpServer: page routes go to SignPages and are answered later,
 * /wait goes to PacketWaits, and /leds upgrades to a LedPush of one sign, sign 0, which only the
 * path /leds follows.
 */
#include "HttpView.h"

#include "StudioPages.h"

HttpView::HttpView(SignState& state, std::function<void(QJsonObject&)> addState, QObject* parent)
    : QObject(parent),
      pages_(state, std::move(addState)),
      waits_(state, [this, &state] { return JsonResponse(pages_.StateJson(*state.Latest())); }),
      server_(std::make_unique<HttpServer>()),
      push_(new LedPush(
          1,
          [](const QString& path) -> std::optional<std::vector<int>> {
            if (path != "/leds") return std::nullopt;
            return std::vector<int>{0};
          },
          [&state](int) { return state.Latest(); }, this)) {
  pages_.SetWorkers(&workers_);
  // The empty name serves the live page at "/".
  for (const char* name :
       {"", "display.png", "animation.gif", "state.json", "log", "packets.json", "shown.json"})
    server_->GetLater(QString("/") + name, [this, name = QString(name)](const HttpRequest& request,
                                                                        HttpServer::Reply reply) {
      pages_.Answer(name, request, reply);
    });
  server_->GetLater("/wait", [this](const HttpRequest& request, HttpServer::Reply reply) {
    waits_.Take(request, std::move(reply));
  });
  server_->Get("/leds.js", [](const HttpRequest&) {
    return ResourceResponse(":/web/leds.js", "text/javascript; charset=utf-8");
  });
  AddStudioRoutes(*server_);
  server_->Upgrade(
      "/leds",
      [this](QTcpSocket* socket, const HttpRequest& request) { push_->Take(socket, request); },
      [this](const HttpRequest& request) { return push_->Serves(request.path); });
}

// As a child of this view, push_ would otherwise be deleted by ~QObject, which runs after server_
// has already been destroyed.
HttpView::~HttpView() {
  // The pages' sockets go before the server that counts them.
  delete push_;
  push_ = nullptr;
}

quint16 HttpView::Listen(const QHostAddress& address, quint16 port, QString* error) {
  return server_->Listen(address, port, error);
}
