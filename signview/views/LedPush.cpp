/*
 * Keeps one Client per WebSocket page, with the signs it follows and which of them have a picture
 * held back. Take opens the link and sends what each followed sign shows now. Publish and
 * PublishStatus fan changes out to followers. A link's written signal drives CatchUp, which sends
 * the held-back signs once its queue is at most kHoldBackBytes, and its ended signal removes the
 * client.
 */
#include "LedPush.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>

#include "LedFrame.h"

namespace {
// Empty when the snapshot has no whole geometry; Send drops such frames.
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
      status_(static_cast<std::size_t>(signs)) {}

LedPush::~LedPush() {
  for (Client& client : clients_) {
    // Cut off from this push first, so no ended or written handler touches clients_ while it is
    // walked here.
    client.link->disconnect(this);
    delete client.link;
  }
}

void LedPush::Take(QTcpSocket* socket, const HttpRequest& request) {
  auto* link = new WebSocketLink(socket, request, linkLimits_, this);
  const auto follows = followsOf_(link->Path());
  if (!follows) {
    // A path that follows nothing is closed at once, and the link is deleted once it has ended; it
    // never joins clients_.
    link->Close(websocket::kProtocolError, "no such stream");
    connect(link, &WebSocketLink::ended, link, &QObject::deleteLater);
    return;
  }
  Client client;
  client.link = link;
  client.follows.assign(static_cast<std::size_t>(signs_), false);
  client.stale.assign(static_cast<std::size_t>(signs_), false);
  // Sign numbers outside 0 to signs_ - 1 are ignored.
  for (int sign : *follows)
    if (sign >= 0 && sign < signs_) client.follows[static_cast<std::size_t>(sign)] = true;
  // ended comes later than the call that ended the link, so Publish never
  // sees the list change under it.
  connect(link, &WebSocketLink::ended, this, [this, link] {
    std::erase_if(clients_, [link](const Client& c) { return c.link == link; });
    link->deleteLater();
  });
  connect(link, &WebSocketLink::written, this, [this, link] { CatchUp(link); });
  clients_.push_back(client);
  // What the signs show now, and their last lines, so the page starts whole.
  Client& added = clients_.back();
  for (int sign = 0; sign < signs_; ++sign) {
    if (!added.follows[static_cast<std::size_t>(sign)]) continue;
    if (auto snapshot = latest_(sign)) Send(added, sign, Frame(sign, *snapshot));
    const QString& status = status_[static_cast<std::size_t>(sign)];
    // Status lines are sent whatever is queued; only pictures are held back.
    if (!status.isEmpty()) link->SendText(StatusText(sign, status).toUtf8());
  }
}

LedPush::Client* LedPush::Find(WebSocketLink* link) {
  for (Client& client : clients_)
    if (client.link == link) return &client;
  return nullptr;
}

void LedPush::Send(Client& client, int sign, const QByteArray& frame) {
  if (frame.isEmpty()) return;
  // Past kHoldBackBytes the picture is not queued, only marked stale; CatchUp later sends the
  // newest snapshot instead.
  if (client.link->Queued() > kHoldBackBytes) {
    client.stale[static_cast<std::size_t>(sign)] = true;
    return;
  }
  client.stale[static_cast<std::size_t>(sign)] = false;
  client.link->SendBinary(frame);
}

void LedPush::CatchUp(WebSocketLink* link) {
  Client* client = Find(link);
  // Still too much queued: wait for the next written signal.
  if (!client || link->Queued() > kHoldBackBytes) return;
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
    // Built only when some client follows the sign.
    if (frame.isEmpty()) frame = Frame(sign, snapshot);
    Send(client, sign, frame);
  }
}

void LedPush::PublishStatus(int sign, const QString& line) {
  if (sign < 0 || sign >= signs_) return;
  // Kept so pages that connect later get it from Take.
  status_[static_cast<std::size_t>(sign)] = line;
  QByteArray text;
  for (Client& client : clients_) {
    if (!client.follows[static_cast<std::size_t>(sign)]) continue;
    if (text.isEmpty()) text = StatusText(sign, line).toUtf8();
    client.link->SendText(text);
  }
}
