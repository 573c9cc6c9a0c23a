#include "LedPush.h"

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include "LedFrame.h"

namespace {
QByteArray Frame(int sign, const EngineSnapshot& snapshot) {
  const std::vector<uint8_t> bytes = LedFrame(static_cast<uint16_t>(sign), snapshot);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

QString StatusText(int sign, const QString& line) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{"sign", sign}, {"status", line}}).toJson(QJsonDocument::Compact));
}
}  // namespace

LedPush::LedPush(int signs, Follows follows, Latest latest, QObject* parent)
    : QObject(parent),
      signs_(signs),
      followsOf_(std::move(follows)),
      latest_(std::move(latest)),
      server_(new QWebSocketServer("signview", QWebSocketServer::NonSecureMode, this)),
      status_(static_cast<std::size_t>(signs)) {
  connect(server_, &QWebSocketServer::newConnection, this, &LedPush::Accept);
}

LedPush::~LedPush() {
  for (Client& client : clients_) {
    client.socket->disconnect(this);
    client.socket->abort();
  }
}

void LedPush::Take(QTcpSocket* socket) {
  // Ours until the handshake makes a QWebSocket of it (or fails): ends
  // with the push at the latest.
  socket->setParent(this);
  server_->handleConnection(socket);
}

void LedPush::Accept() {
  while (QWebSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    const auto follows = followsOf_(socket->requestUrl().path());
    if (!follows) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated, "no such stream");
      socket->deleteLater();
      continue;
    }
    Client client;
    client.socket = socket;
    client.follows.assign(static_cast<std::size_t>(signs_), false);
    client.stale.assign(static_cast<std::size_t>(signs_), false);
    for (int sign : *follows)
      if (sign >= 0 && sign < signs_) client.follows[static_cast<std::size_t>(sign)] = true;
    // Queued: a socket may end while Publish goes through the clients.
    connect(
        socket, &QWebSocket::disconnected, this,
        [this, socket] {
          std::erase_if(clients_, [socket](const Client& c) { return c.socket == socket; });
          socket->deleteLater();
        },
        Qt::QueuedConnection);
    connect(socket, &QWebSocket::bytesWritten, this, [this, socket] { CatchUp(socket); });
    clients_.push_back(client);
    // What the signs show now, and their last lines, so the page starts whole.
    Client& added = clients_.back();
    for (int sign = 0; sign < signs_; ++sign) {
      if (!added.follows[static_cast<std::size_t>(sign)]) continue;
      if (auto snapshot = latest_(sign)) Send(added, sign, Frame(sign, *snapshot));
      const QString& status = status_[static_cast<std::size_t>(sign)];
      if (!status.isEmpty()) socket->sendTextMessage(StatusText(sign, status));
    }
  }
}

LedPush::Client* LedPush::Find(QWebSocket* socket) {
  for (Client& client : clients_)
    if (client.socket == socket) return &client;
  return nullptr;
}

void LedPush::Send(Client& client, int sign, const QByteArray& frame) {
  if (frame.isEmpty()) return;
  if (client.socket->bytesToWrite() > kMaxQueuedBytes) {
    client.stale[static_cast<std::size_t>(sign)] = true;
    return;
  }
  client.stale[static_cast<std::size_t>(sign)] = false;
  client.socket->sendBinaryMessage(frame);
}

void LedPush::CatchUp(QWebSocket* socket) {
  Client* client = Find(socket);
  if (!client || socket->bytesToWrite() > kMaxQueuedBytes) return;
  for (int sign = 0; sign < signs_; ++sign) {
    if (!client->stale[static_cast<std::size_t>(sign)]) continue;
    if (auto snapshot = latest_(sign)) Send(*client, sign, Frame(sign, *snapshot));
  }
}

void LedPush::Publish(int sign, const EngineSnapshot& snapshot) {
  if (sign < 0 || sign >= signs_) return;
  QByteArray frame;  // made once, for the first client that follows
  for (Client& client : clients_) {
    if (!client.follows[static_cast<std::size_t>(sign)]) continue;
    if (frame.isEmpty()) frame = Frame(sign, snapshot);
    Send(client, sign, frame);
  }
}

void LedPush::PublishStatus(int sign, const QString& line) {
  if (sign < 0 || sign >= signs_) return;
  status_[static_cast<std::size_t>(sign)] = line;
  QString text;
  for (Client& client : clients_) {
    if (!client.follows[static_cast<std::size_t>(sign)]) continue;
    if (text.isEmpty()) text = StatusText(sign, line);
    client.socket->sendTextMessage(text);
  }
}

std::optional<QString> LastStatusLine(const QStringList& lines, const QList<LogKind>& kinds) {
  for (qsizetype i = std::min(lines.size(), kinds.size()) - 1; i >= 0; --i)
    if (kinds[i] == LogKind::kStatus) return lines[i];
  return std::nullopt;
}
