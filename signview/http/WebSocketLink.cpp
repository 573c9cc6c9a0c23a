#include "WebSocketLink.h"

#include <QTcpSocket>

namespace {
// Qt reads no more than this ahead of what the link has handled, so a
// flood of pings becomes pongs a little at a time and meets the queue's
// bound.
constexpr qint64 kReadAhead = 64 * 1024;
// How long a closing link waits for its close frame to go out.
constexpr int kCloseWaitMs = 2000;

std::span<const uint8_t> Bytes(const QByteArray& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.constData()),
          static_cast<std::size_t>(bytes.size())};
}

QByteArray ToBytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}
}  // namespace

WebSocketLink::WebSocketLink(QTcpSocket* socket, const HttpRequest& request, const Limits& limits,
                             QObject* parent)
    : QObject(parent), socket_(socket), limits_(limits), path_(request.path) {
  socket_->setParent(this);
  // The head comes first in what the socket holds; what follows it is the
  // client's first frames.
  const QByteArray held = socket_->peek(socket_->bytesAvailable());
  const qsizetype headEnd = FindHeadEnd(held);
  socket_->skip(headEnd < 0 ? held.size() : headEnd);
  socket_->setReadBufferSize(kReadAhead);
  const QByteArray key = request.Header("sec-websocket-key").value_or(QByteArray());
  socket_->write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: " +
      WebSocketAccept(key) + "\r\n\r\n");
  connect(socket_, &QTcpSocket::readyRead, this, &WebSocketLink::Read);
  connect(socket_, &QTcpSocket::bytesWritten, this, &WebSocketLink::written);
  connect(socket_, &QTcpSocket::disconnected, this, &WebSocketLink::Finish);
  connect(&pingTimer_, &QTimer::timeout, this, &WebSocketLink::Ping);
  pingTimer_.start(limits_.pingIntervalMs);
  Read();
}

WebSocketLink::~WebSocketLink() {
  socket_->disconnect(this);
  socket_->abort();
}

qint64 WebSocketLink::Queued() const { return socket_->bytesToWrite(); }

bool WebSocketLink::SendText(const QByteArray& utf8) { return Send(websocket::kText, utf8); }

bool WebSocketLink::SendBinary(const QByteArray& bytes) { return Send(websocket::kBinary, bytes); }

bool WebSocketLink::Send(websocket::Opcode opcode, const QByteArray& payload) {
  if (closing_ || ended_) return false;
  socket_->write(ToBytes(websocket::MakeFrame(opcode, Bytes(payload))));
  if (Queued() > limits_.maxQueuedBytes) {
    Drop();
    return false;
  }
  return true;
}

void WebSocketLink::Read() {
  // A closing link drops what still comes: closing with bytes unread would
  // reset the connection and could lose the close frame on its way.
  if (closing_) socket_->skip(socket_->bytesAvailable());
  while (!closing_ && !ended_) {
    if (socket_->bytesAvailable() > 0) in_ += socket_->readAll();
    const auto read =
        websocket::ReadFrameHead(Bytes(in_), static_cast<uint64_t>(limits_.maxIncomingBytes));
    if (const auto* fault = std::get_if<websocket::FrameFault>(&read)) {
      Close(fault->code, fault->reason);
      return;
    }
    const auto* head = std::get_if<websocket::FrameHead>(&read);
    if (!head) return;
    const qsizetype whole = static_cast<qsizetype>(head->size + head->length);
    if (in_.size() < whole) return;
    QByteArray payload =
        in_.mid(static_cast<qsizetype>(head->size), static_cast<qsizetype>(head->length));
    for (qsizetype i = 0; i < payload.size(); ++i)
      payload[i] = static_cast<char>(payload[i] ^ head->mask[i % 4]);
    in_.remove(0, whole);
    if (!Handle(*head, std::move(payload))) return;
  }
}

bool WebSocketLink::Handle(const websocket::FrameHead& head, QByteArray payload) {
  switch (head.opcode) {
    case websocket::kPing: return Send(websocket::kPong, payload);
    case websocket::kPong:
      // Only the answer to the last ping counts: a client that sends pongs
      // of its own accord reads nothing of ours.
      if (payload == pingPayload_) unanswered_.invalidate();
      return true;
    case websocket::kClose: {
      // The client's close is answered with its code, then the server ends
      // the connection (RFC 6455, 7.1.1).
      const uint16_t code =
          payload.size() >= 2
              ? static_cast<uint16_t>((uint8_t(payload[0]) << 8) | uint8_t(payload[1]))
              : websocket::kNormalClosure;
      Close(code, {});
      return false;
    }
    case websocket::kContinuation:
      if (!inMessage_) {
        Close(websocket::kProtocolError, "a continuation without a message");
        return false;
      }
      break;
    default:
      if (inMessage_) {
        Close(websocket::kProtocolError, "a new message before the last one ended");
        return false;
      }
      inMessage_ = true;
      messageBytes_ = 0;
      break;
  }
  // The pages send nothing the stream needs: a message is only counted.
  messageBytes_ += payload.size();
  if (messageBytes_ > limits_.maxIncomingBytes) {
    Close(websocket::kTooBig,
          "messages over " + std::to_string(limits_.maxIncomingBytes) + " bytes are refused");
    return false;
  }
  if (head.fin) inMessage_ = false;
  return true;
}

void WebSocketLink::Ping() {
  if (closing_ || ended_) return;
  if (unanswered_.isValid()) {
    if (unanswered_.elapsed() >= limits_.pongTimeoutMs) Drop();
    return;
  }
  pingPayload_ = QByteArray::number(++pings_);
  if (Send(websocket::kPing, pingPayload_)) unanswered_.start();
}

void WebSocketLink::Close(uint16_t code, const std::string& reason) {
  if (closing_ || ended_) return;
  const std::vector<uint8_t> payload = websocket::ClosePayload(code, reason);
  socket_->write(ToBytes(websocket::MakeFrame(
      websocket::kClose, std::span<const uint8_t>(payload.data(), payload.size()))));
  closing_ = true;
  pingTimer_.stop();
  in_.clear();
  // The connection closes once the close frame is out, or when the wait
  // is over.
  socket_->disconnectFromHost();
  QTimer::singleShot(kCloseWaitMs, this, &WebSocketLink::Drop);
}

void WebSocketLink::Drop() {
  if (ended_) return;
  socket_->disconnect(this);
  socket_->abort();
  Finish();
}

void WebSocketLink::Finish() {
  if (ended_) return;
  ended_ = true;
  pingTimer_.stop();
  // Later: the link may be deleted by whoever hears of it, and it may be
  // in the middle of a call now.
  QMetaObject::invokeMethod(this, &WebSocketLink::ended, Qt::QueuedConnection);
}
