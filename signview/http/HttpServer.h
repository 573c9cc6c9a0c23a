#pragma once
// A small HTTP/1.1 server for the sign's views, on the event loop of the
// thread that owns it (the main thread in signview). It serves GET and HEAD
// from a table of routes, keeps connections alive between requests, and
// can hand a connection that asks for a WebSocket to a WebSocket server.
//
// Why a server of our own rather than Qt's QHttpServer: Qt 6.4's server
// buffers whole requests of any size, keeps connections that never finish
// a request for ever and offers no hook to limit or time them; the few
// routes here need GET and HEAD only, no bodies and no chunked input, so
// the whole protocol they use fits in this room, and every limit below is
// kept where the bytes are read.
//
// Limits, each answered as HTTP asks:
//   - at most maxConnections connections at once, and at most
//     maxConnectionsPerPeer from one peer address; one more is answered
//     503 and closed at once, and so is every connection while the process
//     has no descriptor to spare beyond the reserve for the connections of
//     packetIntakes packet intakes (OpenDescriptors.h; counted at most a twentieth of the server's
//     time, the last count grown by the connections since standing in between);
//   - a request head (request line and fields) must be complete within
//     headerTimeoutMs of the connection being ready for it (accepted, or
//     the last answer sent) and hold at most maxHeadBytes: else 408 or
//     431, then the connection is closed. A connection that sent nothing
//     of a new request by then is closed without an answer (an idle
//     keep-alive connection);
//   - a request that announces a body is answered 413 and closed; the
//     body is never read into memory;
//   - methods other than GET and HEAD are answered 405 (with Allow);
//     HEAD is GET without the body;
//   - "Connection: close", and HTTP/1.0 without "Connection: keep-alive",
//     close the connection once the answer is sent;
//   - an answer that makes no progress towards the client for
//     sendTimeoutMs closes the connection;
//   - bytes that can begin no request (a control character, a CR without
//     its LF, no method or version where they belong) are answered 400 as
//     soon as they arrive;
//   - a request for a WebSocket must be as RFC 6455 asks (GET, HTTP/1.1,
//     a key of 16 bytes in base64, version 13), else 400 with the reason;
//     at most maxWebSockets connections are WebSockets, so the other
//     places are always kept for plain requests, and at most
//     maxWebSocketsPerPeer from one peer address: one more is answered
//     503 with Retry-After.
// A connection answers its requests one at a time: the next request is
// read only once the answer before it has gone out, so a client that sends
// many requests and reads nothing holds one answer in memory.
//
// Routes: a path ("/state.json") or a path with "/*" at its end ("/sign/*"
// matches every path under "/sign/"); an exact path wins over one under a
// "/*" route, and of those the longest wins.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include "HttpMessage.h"

class QTcpSocket;
class HttpConnection;

class HttpServer : public QObject {
  Q_OBJECT
public:
  struct Limits {
    int maxConnections = 32;
    int maxConnectionsPerPeer = 24;
    int maxWebSockets = 16;
    int maxWebSocketsPerPeer = 8;
    int maxHeadBytes = 16 * 1024;
    int headerTimeoutMs = 10000;
    int sendTimeoutMs = 10000;
    // The packet intakes of the process, whose connections the
    // descriptors' reserve is kept for (OpenDescriptors.h).
    std::size_t packetIntakes = 1;
  };

  // An answer made at once, on the server's thread.
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Sends the answer to a request. Call it once, on the server's thread; a
  // Reply dropped without a call answers 500. Calls after the client has
  // gone do nothing.
  using Reply = std::function<void(HttpResponse)>;
  // An answer made later (for example on a worker thread, handed back to
  // the server's thread): the connection waits, without a time-out, for
  // reply to be called.
  using LaterHandler = std::function<void(const HttpRequest&, Reply reply)>;
  // A request that asks for a WebSocket on an upgrade route: the handler
  // gets the connected socket with the request's bytes unread again, as if
  // it had just been accepted, and owns it from then on (for example
  // QWebSocketServer::handleConnection(socket), after giving it a parent).
  // It counts as one of maxConnections until it is closed or destroyed.
  using UpgradeHandler = std::function<void(QTcpSocket* socket, const HttpRequest&)>;
  // Whether an upgrade route serves a stream at the request's path; a path
  // it does not serve is answered 404 before any WebSocket begins.
  using UpgradeFilter = std::function<bool(const HttpRequest&)>;

  explicit HttpServer(QObject* parent = nullptr);
  ~HttpServer() override;

  // Sets the limits for connections accepted from now on.
  void SetLimits(const Limits& limits) { limits_ = limits; }
  const Limits& GetLimits() const { return limits_; }

  // Routes GET and HEAD of path (see above) to handler; a later route on
  // the same path replaces it.
  void Get(const QString& path, Handler handler);
  void GetLater(const QString& path, LaterHandler handler);
  // Hands requests on path that ask for a WebSocket to handler; others on
  // the same path go to its GET route, or get 404.
  void Upgrade(const QString& path, UpgradeHandler handler, UpgradeFilter serves = {});

  // Listens on address:port (port 0: any free port). Returns the port, or 0
  // when it cannot listen, with the reason in *error when given.
  quint16 Listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
  // Connections open now, handed-over ones included.
  int OpenConnections() const { return openConnections_; }
  // Of those, the ones handed over as WebSockets.
  int OpenWebSockets() const { return openWebSockets_; }

private:
  friend class HttpConnection;
  class Listener;
  struct Route {
    LaterHandler get;
    UpgradeHandler upgrade;
    UpgradeFilter serves;
  };
  // What an open connection holds of the server's places.
  struct Place {
    std::string peer;  // the peer's address, as bytes
    bool counted = true;
    bool webSocket = false;
  };
  using PlacePtr = std::shared_ptr<Place>;

  // Why the connection in place may not become a WebSocket now, or nothing
  // (then it counts as one until it ends).
  std::optional<HttpRefusal> TakeWebSocketPlace(const PlacePtr& place);
  void Release(const PlacePtr& place);

  void Accept(qintptr descriptor);
  // The route for a path: exact first, then the longest "/*" route.
  const Route* Find(const QString& path) const;

  // Whether the connection just accepted leaves the packet intakes their
  // reserve of descriptors. A count of the process's descriptors costs
  // about a quarter of a microsecond per open descriptor (10 ms with 10,000
  // open), so counting may take at most a twentieth of the time, with
  // bursts of up to 20 ms. Between counts the last one stands, grown by
  // every connection accepted since (ends are not seen, so the estimate
  // only errs towards refusing); with no count yet, a connection is refused.
  bool DescriptorLeft();
  bool MayCount();
  void Counted(std::chrono::steady_clock::duration took);

  Limits limits_;
  std::chrono::steady_clock::duration countBudget_ = kCountBurst;
  std::chrono::steady_clock::time_point countBudgetAt_ = std::chrono::steady_clock::now();
  static constexpr std::chrono::steady_clock::duration kCountBurst = std::chrono::milliseconds(20);
  long heldEstimate_ = -1;  // descriptors held at the last count and accepted since; -1: none
  std::map<QString, Route> routes_;
  Listener* listener_ = nullptr;
  int openConnections_ = 0;
  int openWebSockets_ = 0;
  std::map<std::string, int> peerConnections_;  // open, by peer address
  std::map<std::string, int> peerWebSockets_;   // WebSockets, by peer address
};
