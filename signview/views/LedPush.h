#pragma once
// The live pages' WebSocket: sends the LED states of signs (LedFrame.h)
// only when they change, and each sign's last status line as a text message
// {"sign":N,"status":"…"}. A page that connects gets every sign it follows
// at once, then only changes; a page that follows no change gets nothing.
//
// The HTTP server hands it the connections that ask for a WebSocket
// (HttpServer::Upgrade): a QWebSocketServer in non-secure mode that never
// listens itself takes them with handleConnection, so the pages reach it
// on the HTTP view's own port and within its connection limit.
//
// A client that does not read is not buffered without end: while more
// than kMaxQueuedBytes wait for it, a sign's newer picture replaces the
// one not yet sent, and goes out once the client has read.
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "EngineSnapshot.h"
#include "LogKind.h"

// The last line of a batch of the log that says what the sign did or what
// happened to a connection ("Write Data", "Flashing Parameters - $G", the
// idle connection's line), as the status messages carry it; none when the
// batch holds no status line. kinds[i] is the kind of lines[i].
std::optional<QString> LastStatusLine(const QStringList& lines, const QList<LogKind>& kinds);

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class LedPush : public QObject {
  Q_OBJECT
public:
  static constexpr qint64 kMaxQueuedBytes = 1 << 20;

  // The signs a request path follows (their numbers), or none when the
  // path is no stream.
  using Follows = std::function<std::optional<std::vector<int>>(const QString& path)>;
  // What sign number shows now (none before its first tick).
  using Latest = std::function<std::optional<EngineSnapshot>(int sign)>;

  LedPush(int signs, Follows follows, Latest latest, QObject* parent = nullptr);
  ~LedPush() override;

  // Takes a connection that asks for a WebSocket; the push owns it from now.
  void Take(QTcpSocket* socket);

  // Sign number's picture changed: snapshot is what it shows now.
  void Publish(int sign, const EngineSnapshot& snapshot);
  // Sign number's last status line.
  void PublishStatus(int sign, const QString& line);

  // Pages connected now.
  int Clients() const { return static_cast<int>(clients_.size()); }

private:
  struct Client {
    QWebSocket* socket = nullptr;
    std::vector<bool> follows;  // by sign
    std::vector<bool> stale;    // a picture was held back
  };
  void Accept();
  void Send(Client& client, int sign, const QByteArray& frame);
  void CatchUp(QWebSocket* socket);
  Client* Find(QWebSocket* socket);

  int signs_;
  Follows followsOf_;
  Latest latest_;
  QWebSocketServer* server_;
  std::vector<Client> clients_;
  std::vector<QString> status_;  // by sign
};
