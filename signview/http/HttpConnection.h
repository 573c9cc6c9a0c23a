#pragma once
// One accepted HTTP connection of an HttpServer: reads a request head,
// answers it through the server's routes, and waits for the next one, as
// the server's limits allow (see HttpServer.h). Owned by the server; it
// deletes itself when the connection ends or is handed over.
#include <QByteArray>
#include <QObject>
#include <QTimer>

#include "HttpServer.h"

class QTcpSocket;

class HttpConnection : public QObject {
  Q_OBJECT
public:
  // socket is connected; the connection takes it over.
  HttpConnection(HttpServer& server, QTcpSocket* socket, HttpServer::PlacePtr place);

  // The answer to the request being answered; ignored when none is (the
  // client went away, or an answer was sent already).
  void Answer(const HttpResponse& response);

private:
  enum class State {
    kReadingHead,  // waiting for (the rest of) a request head
    kAnswering,    // a route is making the answer
    kSending,      // the answer is on its way out
    kLingering,    // answered for the last time: dropping what still comes
    kDone,         // closed or handed over
  };

  void WaitForRequest();
  void ReadHead();
  void Serve(qsizetype headEnd);
  // Sends response; the connection stays for the next request only when
  // keepAlive.
  void Send(const HttpResponse& response, bool keepAlive);
  // Answers status and closes the connection after it.
  void Fail(int status);
  void Fail(const HttpRefusal& refusal);
  void Written();
  void Linger();
  void TimedOut();
  void HandOver(const HttpServer::UpgradeHandler& handler, const HttpRequest& request);
  void Close();

  HttpServer& server_;
  QTcpSocket* socket_;
  HttpServer::PlacePtr place_;
  HeadCheck check_;
  QTimer timer_;
  State state_ = State::kReadingHead;
  QByteArray pending_;     // bytes read and not yet served: a head, part of one
  qsizetype scanned_ = 0;  // how much of pending_ was searched for a head's end
  bool keepAlive_ = false;
  bool withBody_ = true;  // false for HEAD
  qint64 drained_ = 0;    // bytes dropped while lingering
};
