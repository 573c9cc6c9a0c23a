#pragma once
// The live pages' WebSocket: sends the LED states of signs (LedFrame.h)
// only when they change, and each sign's last status line as a text message
// {"sign":N,"status":"…"}. A page that connects gets every sign it follows
// at once, then only changes; a page that follows no change gets nothing.
//
// The HTTP server hands it the connections that ask for a WebSocket
// (HttpServer::Upgrade), checked and within its places for WebSockets;
// each becomes a WebSocketLink, so the pages reach it on the HTTP view's
// own port, and what a client sends or leaves unread is bounded there.
//
// A client that reads slowly is not buffered without end: while more
// than kHoldBackBytes wait for it, a sign's newer picture replaces the
// one not yet sent, and goes out once the client has read. Every byte
// queued for a client counts towards kMaxQueuedBytes, past which it is
// dropped; one that answers no ping in time is dropped too.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "EngineSnapshot.h"
#include "HttpMessage.h"
#include "WebSocketLink.h"

class QTcpSocket;

class LedPush : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kMaxQueuedBytes = 1 << 20;
  static constexpr qint64 kHoldBackBytes = 256 * 1024;

  // The signs a request path follows (their numbers), or none when the
  // path is no stream.
  using Follows = std::function<std::optional<std::vector<int>>(const QString& path)>;
  // What sign number shows now (none before its first tick).
  using Latest = std::function<std::optional<EngineSnapshot>(int sign)>;

  LedPush(int signs, Follows follows, Latest latest, QObject* parent = nullptr);
  ~LedPush() override;

  // Whether path is a stream of the push (the HTTP server's filter for
  // its upgrade routes).
  bool Serves(const QString& path) const { return followsOf_(path).has_value(); }
  // Takes a connection that asks for a WebSocket (handed over by the HTTP
  // server, request checked); the push owns it from now.
  void Take(QTcpSocket* socket, const HttpRequest& request);
  // The limits of the links made from now (tests shorten the pings).
  void SetLinkLimits(const WebSocketLink::Limits& limits) { linkLimits_ = limits; }

  // Sign number's picture changed: snapshot is what it shows now.
  void Publish(int sign, const EngineSnapshot& snapshot);
  // Sign number's last status line.
  void PublishStatus(int sign, const QString& line);

  // Pages connected now.
  int Clients() const { return static_cast<int>(clients_.size()); }

private:
  struct Client {
    WebSocketLink* link = nullptr;
    std::vector<bool> follows;  // by sign
    std::vector<bool> stale;    // a picture was held back
  };
  void Send(Client& client, int sign, const QByteArray& frame);
  void CatchUp(WebSocketLink* link);
  Client* Find(WebSocketLink* link);

  int signs_;
  Follows followsOf_;
  Latest latest_;
  WebSocketLink::Limits linkLimits_;
  std::vector<Client> clients_;
  std::vector<QString> status_;  // by sign
};
