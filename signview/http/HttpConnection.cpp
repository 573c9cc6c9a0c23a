#include "HttpConnection.h"

#include <sys/socket.h>

#include <memory>

#include <QPointer>
#include <QTcpSocket>

namespace {
// After its last answer a connection reads and drops what the client still
// sends (the rest of a head, a body) for this long and up to this much, and
// closes when the client does: closing at once with unread bytes would
// reset the connection and could lose the answer on its way.
constexpr int kLingerMs = 2000;
constexpr qint64 kLingerBytes = 1 << 20;
constexpr qint64 kDrainChunk = 64 * 1024;

// What a route's Reply holds: the connection, and whether it was answered.
// The last copy of an unused Reply answers 500, so no request waits for
// ever on a handler that forgot it.
struct PendingReply {
  QPointer<HttpConnection> connection;
  bool sent = false;

  void Send(const HttpResponse& response) {
    if (sent) return;
    sent = true;
    if (connection) connection->Answer(response);
  }
  ~PendingReply() {
    if (!sent && connection) connection->Answer(HttpResponse::Text(500, "the page made no answer"));
  }
};

QByteArray FailureText(int status) {
  switch (status) {
    case 400: return "this is no HTTP/1.x request";
    case 404: return "not found";
    case 405: return "only GET and HEAD are served here";
    case 408: return "the request did not arrive in time";
    case 413: return "requests with a body are not taken here";
    case 431: return "the request's header is too large";
    case 505: return "only HTTP/1.0 and HTTP/1.1 are served here";
    default: return HttpReason(status);
  }
}
}  // namespace

HttpConnection::HttpConnection(HttpServer& server, QTcpSocket* socket, HttpServer::PlacePtr place)
    : QObject(&server), server_(server), socket_(socket), place_(std::move(place)) {
  socket_->setParent(this);
  // Qt reads no more than a head may hold; the rest waits in the system.
  socket_->setReadBufferSize(server_.limits_.maxHeadBytes + 1);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &HttpConnection::TimedOut);
  connect(socket_, &QTcpSocket::readyRead, this, [this] {
    if (state_ == State::kReadingHead) ReadHead();
    if (state_ == State::kLingering) Linger();
  });
  connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
    if (state_ != State::kSending) return;
    if (socket_->bytesToWrite() > 0)
      timer_.start(server_.limits_.sendTimeoutMs);  // progress: the time starts anew
    else
      Written();
  });
  // A connection whose route is still making its answer stays until the
  // answer comes (it is dropped then): the route may hold it.
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    if (state_ != State::kAnswering) Close();
  });
  WaitForRequest();
}

void HttpConnection::WaitForRequest() {
  state_ = State::kReadingHead;
  timer_.start(server_.limits_.headerTimeoutMs);
  ReadHead();
}

void HttpConnection::ReadHead() {
  const int most = server_.limits_.maxHeadBytes;
  const qint64 room = most + 1 - pending_.size();
  if (room > 0 && socket_->bytesAvailable() > 0) pending_ += socket_->read(room);
  const qsizetype end = FindHeadEnd(pending_, scanned_);
  scanned_ = pending_.size();
  // Bytes that can begin no request are refused now, not once the head is
  // whole or its time is up.
  if (auto refusal =
          check_.Feed(end < 0 ? QByteArrayView(pending_) : QByteArrayView(pending_).first(end))) {
    Fail(*refusal);
    return;
  }
  if (end < 0) {
    if (pending_.size() > most)
      Fail(431);
    else if (socket_->state() != QAbstractSocket::ConnectedState)
      Close();
    return;
  }
  if (end > most) {
    Fail(431);
    return;
  }
  Serve(end);
}

void HttpConnection::Serve(qsizetype headEnd) {
  auto parsed = ParseRequestHead(QByteArrayView(pending_).first(headEnd));
  if (const auto* refusal = std::get_if<HttpRefusal>(&parsed)) {
    Fail(*refusal);
    return;
  }
  const HttpRequest& request = std::get<HttpRequest>(parsed);
  withBody_ = request.method != "HEAD";
  // Nothing of a body is read: the connection ends after the answer.
  if (request.HasBody()) {
    Fail(413);
    return;
  }
  const HttpServer::Route* route = server_.Find(request.path);
  if (route && route->upgrade && request.WantsWebSocket()) {
    if (route->serves && !route->serves(request)) {
      Fail(HttpRefusal{404, "no such stream"});
      return;
    }
    if (auto refusal = CheckWebSocketRequest(request)) {
      Fail(*refusal);
      return;
    }
    if (auto refusal = server_.TakeWebSocketPlace(place_)) {
      Fail(*refusal);
      return;
    }
    HandOver(route->upgrade, request);
    return;
  }
  keepAlive_ = request.KeepAlive();
  pending_.remove(0, headEnd);
  scanned_ = 0;
  check_.Reset();
  if (request.method != "GET" && request.method != "HEAD") {
    HttpResponse refusal = HttpResponse::Text(405, FailureText(405));
    refusal.headers.emplace_back("Allow", "GET, HEAD");
    state_ = State::kAnswering;
    Send(refusal, keepAlive_);
    return;
  }
  if (!route || !route->get) {
    state_ = State::kAnswering;
    Send(HttpResponse::Text(404, FailureText(404)), keepAlive_);
    return;
  }
  state_ = State::kAnswering;
  timer_.stop();
  auto reply = std::make_shared<PendingReply>();
  reply->connection = this;
  route->get(request, [reply](HttpResponse response) { reply->Send(response); });
}

void HttpConnection::Answer(const HttpResponse& response) {
  if (state_ != State::kAnswering) return;
  if (socket_->state() != QAbstractSocket::ConnectedState) {
    Close();
    return;
  }
  Send(response, keepAlive_);
}

void HttpConnection::Send(const HttpResponse& response, bool keepAlive) {
  keepAlive_ = keepAlive;
  state_ = State::kSending;
  socket_->write(SerializeResponse(response, keepAlive, withBody_));
  timer_.start(server_.limits_.sendTimeoutMs);
}

void HttpConnection::Fail(int status) { Fail(HttpRefusal{status, FailureText(status)}); }

void HttpConnection::Fail(const HttpRefusal& refusal) {
  HttpResponse response = HttpResponse::Text(refusal.status, refusal.reason);
  if (refusal.status == 503) response.headers.emplace_back("Retry-After", "5");
  Send(response, false);
}

void HttpConnection::Written() {
  if (keepAlive_) {
    withBody_ = true;
    WaitForRequest();
  } else {
    state_ = State::kLingering;
    pending_.clear();
    // The end of the answer: a client that reads to the end of the stream
    // gets it now.
    ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
    timer_.start(kLingerMs);
    Linger();
  }
}

void HttpConnection::Linger() {
  while (socket_->bytesAvailable() > 0 && drained_ <= kLingerBytes)
    drained_ += socket_->skip(kDrainChunk);
  if (drained_ > kLingerBytes || socket_->state() != QAbstractSocket::ConnectedState) Close();
}

void HttpConnection::TimedOut() {
  switch (state_) {
    case State::kReadingHead: {
      // Part of a request came: it gets its answer. A connection that
      // began no request (an idle one kept alive) just ends.
      if (!pending_.trimmed().isEmpty())
        Fail(408);
      else
        Close();
      break;
    }
    case State::kSending:
    case State::kLingering: Close(); break;
    case State::kAnswering:
    case State::kDone: break;
  }
}

void HttpConnection::HandOver(const HttpServer::UpgradeHandler& handler,
                              const HttpRequest& request) {
  state_ = State::kDone;
  timer_.stop();
  QTcpSocket* socket = socket_;
  socket->disconnect(this);
  // Every byte read from the socket goes back in front of what it holds
  // still, last byte first: its new owner reads the request itself.
  for (qsizetype i = pending_.size(); i-- > 0;) socket->ungetChar(pending_[i]);
  pending_.clear();
  socket->setReadBufferSize(0);
  socket->setParent(nullptr);
  deleteLater();
  handler(socket, request);
}

void HttpConnection::Close() {
  if (state_ == State::kDone) return;
  state_ = State::kDone;
  timer_.stop();
  socket_->disconnect(this);
  socket_->abort();
  deleteLater();
}
