#include "HttpServer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <QTcpSocket>
#include <QTimer>

#include "HttpConnection.h"
#include "OpenDescriptors.h"

namespace {
// After a failed accept (no descriptor left) the server tries again this
// much later; the connections wait in the backlog meanwhile.
constexpr int kAcceptRetryMs = 100;

// The whole answer to a connection refused at once.
QByteArray BusyAnswer(const QByteArray& line) {
  HttpResponse busy = HttpResponse::Text(503, line);
  busy.headers.emplace_back("Retry-After", "5");
  return SerializeResponse(busy, false, true);
}

// The peer's address as bytes (empty when it cannot be read).
std::string PeerOf(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    return std::string(reinterpret_cast<const char*>(&in.sin_addr), sizeof in.sin_addr);
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    return std::string(reinterpret_cast<const char*>(&in6.sin6_addr), sizeof in6.sin6_addr);
  }
  return {};
}
}  // namespace

// The listening socket: every accepted descriptor goes to the server at
// once, before Qt makes a socket object of it.
class HttpServer::Listener : public QTcpServer {
public:
  explicit Listener(HttpServer& server) : QTcpServer(&server), server_(server) {}

protected:
  void incomingConnection(qintptr descriptor) override { server_.Accept(descriptor); }

private:
  HttpServer& server_;
};

HttpServer::HttpServer(QObject* parent) : QObject(parent) {}

HttpServer::~HttpServer() = default;

void HttpServer::Get(const QString& path, Handler handler) {
  routes_[path].get = [handler = std::move(handler)](const HttpRequest& request, Reply reply) {
    reply(handler(request));
  };
}

void HttpServer::GetLater(const QString& path, LaterHandler handler) {
  routes_[path].get = std::move(handler);
}

void HttpServer::Upgrade(const QString& path, UpgradeHandler handler, UpgradeFilter serves) {
  routes_[path].upgrade = std::move(handler);
  routes_[path].serves = std::move(serves);
}

const HttpServer::Route* HttpServer::Find(const QString& path) const {
  if (auto exact = routes_.find(path); exact != routes_.end()) return &exact->second;
  const Route* best = nullptr;
  qsizetype bestLength = -1;
  for (const auto& [pattern, route] : routes_) {
    if (!pattern.endsWith(QLatin1String("/*"))) continue;
    const QStringView under = QStringView(pattern).chopped(1);  // "/sign/"
    if (path.startsWith(under) && under.size() > bestLength) {
      best = &route;
      bestLength = under.size();
    }
  }
  return best;
}

bool HttpServer::MayCount() {
  // The budget refills at a twentieth of the time passed, up to the burst.
  const auto now = std::chrono::steady_clock::now();
  countBudget_ = std::min(kCountBurst, countBudget_ + (now - countBudgetAt_) / 20);
  countBudgetAt_ = now;
  return countBudget_ > std::chrono::steady_clock::duration::zero();
}

bool HttpServer::DescriptorLeft() {
  if (MayCount()) {
    const auto start = std::chrono::steady_clock::now();
    const long open = OpenDescriptorCount();
    Counted(std::chrono::steady_clock::now() - start);
    // The count includes the descriptor it was read through.
    heldEstimate_ = open < 0 ? -1 : open - 1;
  } else if (heldEstimate_ >= 0) {
    ++heldEstimate_;
  }
  return WithinSpare(heldEstimate_, limits_.packetIntakes);
}

void HttpServer::Counted(std::chrono::steady_clock::duration took) { countBudget_ -= took; }

quint16 HttpServer::Listen(const QHostAddress& address, quint16 port, QString* error) {
  auto* listener = new Listener(*this);
  if (!listener->listen(address, port)) {
    if (error) *error = listener->errorString();
    delete listener;
    return 0;
  }
  // Qt stops accepting after a failed accept, for good: try again once
  // descriptors may have been freed.
  connect(listener, &QTcpServer::acceptError, listener, [listener] {
    QTimer::singleShot(kAcceptRetryMs, listener, [listener] { listener->resumeAccepting(); });
  });
  delete listener_;
  listener_ = listener;
  return listener->serverPort();
}

void HttpServer::Accept(qintptr descriptor) {
  const int fd = static_cast<int>(descriptor);
  // One connection too many, or one that would eat into the packet
  // intakes' reserve: answered and closed before anything is read from it.
  std::string peer = PeerOf(fd);
  const bool peerFull = peerConnections_[peer] >= limits_.maxConnectionsPerPeer;
  const bool keep = !peerFull && openConnections_ < limits_.maxConnections && DescriptorLeft();
  if (!keep) {
    if (peerConnections_[peer] == 0) peerConnections_.erase(peer);
    static const QByteArray busy = BusyAnswer("too many connections; try again later");
    static const QByteArray peerBusy =
        BusyAnswer("too many connections from your address; try again later");
    const QByteArray& answer = peerFull ? peerBusy : busy;
    [[maybe_unused]] const ssize_t n = ::send(
        fd, answer.constData(), static_cast<size_t>(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
    return;
  }
  auto* socket = new QTcpSocket;
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    ::close(fd);
    return;
  }
  // A connection counts until its socket is closed or destroyed, also
  // after it was handed over: until then it holds its descriptor.
  ++openConnections_;
  ++peerConnections_[peer];
  auto place = std::make_shared<Place>();
  place->peer = std::move(peer);
  auto release = [this, place] { Release(place); };
  connect(socket, &QTcpSocket::disconnected, this, release);
  connect(socket, &QObject::destroyed, this, release);
  new HttpConnection(*this, socket, place);
}

void HttpServer::Release(const PlacePtr& place) {
  if (!std::exchange(place->counted, false)) return;
  --openConnections_;
  if (--peerConnections_[place->peer] <= 0) peerConnections_.erase(place->peer);
  if (place->webSocket) {
    --openWebSockets_;
    if (--peerWebSockets_[place->peer] <= 0) peerWebSockets_.erase(place->peer);
  }
}

std::optional<HttpRefusal> HttpServer::TakeWebSocketPlace(const PlacePtr& place) {
  if (openWebSockets_ >= limits_.maxWebSockets)
    return HttpRefusal{503, "too many live pages open; try again later"};
  const auto held = peerWebSockets_.find(place->peer);
  if (held != peerWebSockets_.end() && held->second >= limits_.maxWebSocketsPerPeer)
    return HttpRefusal{503, "too many live pages open from your address; try again later"};
  place->webSocket = true;
  ++openWebSockets_;
  ++peerWebSockets_[place->peer];
  return std::nullopt;
}
