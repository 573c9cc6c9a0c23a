#pragma once
// The server's side of one WebSocket (RFC 6455) for streams that only
// send, such as the live pages' LED states. It answers the handshake the
// HTTP server checked and handed over (HttpServer::Upgrade), sends text
// and binary messages, and bounds what a client can make it hold:
//   - a frame or message from the client over maxIncomingBytes is refused
//     with close 1009 as soon as its head shows it, an unmasked frame or
//     any other breach of the protocol with close 1002;
//   - every byte queued for the client, pongs included, counts towards
//     maxQueuedBytes; past it the client is dropped;
//   - a ping goes out every pingIntervalMs; a client that answers none
//     within pongTimeoutMs (with the ping's own payload) is dropped.
// Owned by its parent; ended() comes once, later, when the connection is
// over (the link may then be deleted). Thread of the socket only.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "HttpMessage.h"
#include "WebSocketFrames.h"

class QTcpSocket;

class WebSocketLink : public QObject {
  Q_OBJECT
public:
  struct Limits {
    qint64 maxIncomingBytes = 4096;
    qint64 maxQueuedBytes = 1 << 20;
    int pingIntervalMs = 10000;
    int pongTimeoutMs = 30000;
  };

  // socket holds request's head unread (as the HTTP server hands it over)
  // and request passed CheckWebSocketRequest: the link answers 101 and
  // takes the socket.
  WebSocketLink(QTcpSocket* socket, const HttpRequest& request, const Limits& limits,
                QObject* parent = nullptr);
  ~WebSocketLink() override;

  // Sends a message; false when the link is over or was dropped now for
  // holding too much.
  bool SendText(const QByteArray& utf8);
  bool SendBinary(const QByteArray& bytes);
  // Bytes waiting to go to the client.
  qint64 Queued() const;
  bool Ended() const { return ended_; }
  // The request's path ("/leds").
  const QString& Path() const { return path_; }

  // Closes with code and reason: the close frame is sent, and the
  // connection ends once it is out (or after a short wait).
  void Close(uint16_t code, const std::string& reason);

signals:
  // Queued bytes went out to the client.
  void written();
  void ended();

private:
  bool Send(websocket::Opcode opcode, const QByteArray& payload);
  void Read();
  // Handles one whole frame; false when the link closed.
  bool Handle(const websocket::FrameHead& head, QByteArray payload);
  void Ping();
  // Ends at once, without a close frame (a client that does not read).
  void Drop();
  void Finish();

  QTcpSocket* socket_;
  Limits limits_;
  QString path_;
  QByteArray in_;  // bytes of the frame not yet whole
  bool inMessage_ = false;
  qint64 messageBytes_ = 0;
  bool closing_ = false;  // a close frame went out: nothing more is read or sent
  bool ended_ = false;
  QTimer pingTimer_;
  QElapsedTimer unanswered_;  // since the oldest ping with no pong after it
  QByteArray pingPayload_;    // of the last ping: its pong carries it back
  quint64 pings_ = 0;
};
