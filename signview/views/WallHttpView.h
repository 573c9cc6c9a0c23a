#pragma once
// A wall of signs over HTTP, on one port for all of them:
//   GET /                the wall: every sign live at its own size, with
//                        its name and last log line, a link to its page
//   GET /signs.json      {"signs":[{"name","port","columns","lines","rows",
//                        "color","text","packets"}, …]} in the order of
//                        the wall file (text: what the sign holds now)
//   GET /sign/NAME/      the sign's own live page, and below it the paths
//                        a single sign serves at / (SignPages.h):
//                        display.png, animation.gif, state.json, log,
//                        packets.json, shown.json, wait (PacketWaits.h)
//   /leds                a WebSocket with the LED states of every sign
//                        whenever they change (LedPush.h; sign numbers in
//                        the order of signs.json) and their last log lines
//   /sign/NAME/leds      the same for that sign alone
// Main thread; every runtime must outlive the view.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QObject>

#include "HttpServer.h"
#include "LedPush.h"
#include "PacketWaits.h"
#include "PictureWorkers.h"
#include "SignPages.h"

class SignRuntime;

class WallHttpView : public QObject {
  Q_OBJECT
public:
  struct Sign {
    std::string name;
    SignRuntime* runtime;
  };

  // Binds to every sign's pictures and log lines, and makes the signs keep
  // their last minute for animation.gif.
  explicit WallHttpView(std::vector<Sign> signs, QObject* parent = nullptr);
  ~WallHttpView() override;

  // Listens on address:port (port 0: any free port). Returns the port, or 0
  // when it cannot listen, with the reason in *error when given.
  quint16 Listen(const QHostAddress& address, quint16 port, QString* error = nullptr);

  HttpServer& Server() { return *server_; }

private:
  HttpResponse SignsJson() const;
  void SignAnswer(const HttpRequest& request, const HttpServer::Reply& reply) const;
  // The sign number of a path "/sign/NAME/…" and what follows NAME ("" or
  // "/…"), or -1.
  int SignOfPath(const QString& path, QString* rest) const;

  std::vector<Sign> signs_;
  PictureWorkers workers_;  // one set for every sign: the cores are shared
  std::vector<std::unique_ptr<SignPages>> pages_;
  std::vector<std::unique_ptr<PacketWaits>> waits_;  // each sign's /wait
  std::map<QString, int> numbers_;                   // by name
  std::unique_ptr<HttpServer> server_;
  LedPush* push_;
};
