#pragma once
// The sign over HTTP, for browsers and scripts:
//   GET /              a live page: the sign as it changes, the log below
//   GET /display.png   the window's picture of the last tick
//                      (?phase=a or ?phase=b: that flash phase; ?scale=N)
//   GET /animation.gif the last seconds as an animated GIF (?seconds=N,
//                      ?scale=N; PictureAnswers.h), with a history
//                      (both made on worker threads, PictureWorkers.h)
//   GET /state.json    geometry, parameters, text, variables, flash phase …
//   GET /log           recent log lines as JSON (?since=N: lines after N)
//   GET /packets.json  the last packets taken, explained (PacketsJson.h)
//   GET /shown.json    what each row shows: runs of characters with their
//                      colours, font and columns, bars, time, variables,
//                      the moving section, what was cut (SignPages.h)
//   GET /wait?packets=N&timeout=S
//                      the body of /state.json once the sign has shown
//                      its N-th packet, or 408 after S seconds
//                      (PacketWaits.h)
//   GET /leds.js       the live page's drawing of LED states
//   /leds              a WebSocket: the sign's LED states whenever its
//                      picture changes and its last log line (LedPush.h)
// HEAD is served like GET without the body; other methods get 405, unknown
// paths 404. The server (HttpServer) answers HTTP only, within its limits;
// packets go to the sign's own port. Routes are added with Server().
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <functional>
#include <memory>

#include "HttpServer.h"
#include "LedPush.h"
#include "PacketWaits.h"
#include "PictureWorkers.h"
#include "SignHistory.h"
#include "SignPages.h"
#include "SignState.h"

class HttpView : public QObject {
  Q_OBJECT
public:
  // state must outlive the view. addState adds what the program knows
  // beyond the engine (device parameters, packet count) to /state.json.
  HttpView(SignState& state, std::function<void(QJsonObject&)> addState, QObject* parent = nullptr);
  ~HttpView() override;

  // Listens on address:port (port 0: any free port). Returns the port, or 0
  // when it cannot listen, with the reason in *error when given.
  quint16 Listen(const QHostAddress& address, quint16 port, QString* error = nullptr);

  // Serves /animation.gif from history (none: 404); it must outlive the
  // view.
  void SetHistory(const SignHistory* history) { pages_.SetHistory(history); }

  // The sign's picture changed (the runtime's tickShown) or its log has a
  // new last line: the live pages hear of it.
  void Publish(const EngineSnapshot& snapshot) { push_->Publish(0, snapshot); }
  void PublishStatus(const QString& line) { push_->PublishStatus(0, line); }
  // The sign has shown a tick or taken a packet (the runtime's tickShown
  // and packetShown): /wait answers the requests now due.
  void PacketShown() { waits_.Shown(); }

  // The JSON of /state.json for a snapshot (also used by tests).
  QJsonObject StateJson(const EngineSnapshot& snapshot) const { return pages_.StateJson(snapshot); }

  // Where the pictures are made.
  PictureWorkers& Workers() { return workers_; }

  // The server, for more routes and its limits.
  HttpServer& Server() { return *server_; }

private:
  PictureWorkers workers_;
  SignPages pages_;
  PacketWaits waits_;
  std::unique_ptr<HttpServer> server_;
  LedPush* push_;
};
