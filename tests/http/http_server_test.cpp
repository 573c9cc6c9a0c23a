// The HTTP server on loopback, in the test's own event loop: answers to
// well-formed and malformed requests, HEAD, keep-alive and its end, the
// limits on heads, bodies, time and connections, answers made later, and a
// WebSocket request handed to Qt's WebSocket server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include "HttpServer.h"
#include "LoopbackClient.h"
#include "OpenDescriptors.h"
#include "WaitUntil.h"

namespace {

// What came back on a connection: the bytes, and whether the server ended it.
struct Answer {
  std::string bytes;
  bool closed = false;

  int Status() const { return bytes.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(bytes.c_str() + 9) : 0; }
  std::size_t HeadEnd() const {
    const auto end = bytes.find("\r\n\r\n");
    return end == std::string::npos ? 0 : end + 4;
  }
  std::string Head() const { return bytes.substr(0, HeadEnd()); }
  std::string Body() const { return HeadEnd() ? bytes.substr(HeadEnd()) : std::string(); }
  bool Says(const std::string& field) const {
    return Head().find(field + "\r\n") != std::string::npos;
  }
  std::size_t ContentLength() const {
    const auto at = Head().find("Content-Length: ");
    return at == std::string::npos ? 0 : std::stoul(Head().substr(at + 16));
  }
};

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Runs the event loop until peer has answers whole answers (a HEAD request's
// answer has no body: headOnly) or the server closed, at most timeoutMs.
Answer Await(LoopbackClient& peer, int answers = 1, bool headOnly = false, int timeoutMs = 5000) {
  Answer a;
  auto whole = [&] {
    std::size_t at = 0;
    for (int i = 0; i < answers; ++i) {
      const auto end = a.bytes.find("\r\n\r\n", at);
      if (end == std::string::npos) return false;
      Answer one{a.bytes.substr(at), false};
      at = end + 4 + (headOnly ? 0 : one.ContentLength());
      if (a.bytes.size() < at) return false;
    }
    return true;
  };
  WaitUntil(
      [&] {
        if (!peer.Receive(a.bytes)) a.closed = true;
        return a.closed || whole();
      },
      timeoutMs);
  return a;
}

Answer Exchange(LoopbackClient& peer, const std::string& request, bool headOnly = false) {
  EXPECT_TRUE(peer.Send(AsBytes(request)));
  return Await(peer, 1, headOnly);
}

// Whether the server ends the connection within timeoutMs (what it sends
// before is kept in answer).
bool EndsWithin(LoopbackClient& peer, int timeoutMs, std::string* answer = nullptr) {
  std::string bytes;
  const bool ended = WaitUntil([&] { return !peer.Receive(bytes); }, timeoutMs);
  if (answer) *answer = bytes;
  return ended;
}

class HttpServerTest : public testing::Test {
protected:
  void SetUp() override {
    server.Get("/a", [](const HttpRequest& r) {
      HttpResponse response;
      response.body = "path " + r.path.toUtf8() + " x=" + r.query.queryItemValue("x").toUtf8();
      return response;
    });
    server.Get("/big", [](const HttpRequest&) {
      HttpResponse response;
      response.body = QByteArray(32 << 20, 'b');
      return response;
    });
    server.Get("/sign/*", [](const HttpRequest& r) {
      HttpResponse response;
      response.body = "under " + r.path.toUtf8();
      return response;
    });
    server.Get("/sign/list", [](const HttpRequest&) {
      HttpResponse response;
      response.body = "exact";
      return response;
    });
  }
  void Listen(const HttpServer::Limits& limits = {}) {
    server.SetLimits(limits);
    port = server.Listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
  }
  static HttpServer::Limits Short() {
    HttpServer::Limits limits;
    limits.headerTimeoutMs = 300;
    limits.sendTimeoutMs = 300;
    return limits;
  }

  HttpServer server;
  quint16 port = 0;
};

struct Case {
  const char* name;
  std::string request;
  int status;
  bool stays;               // the connection stays open for another request
  std::string bodyOrField;  // in the body, or a field of the head ("Allow: GET, HEAD")
};

TEST_F(HttpServerTest, AnswersEachKindOfRequest) {
  ASSERT_NO_FATAL_FAILURE(Listen());
  // clang-format off
  const Case cases[] = {
    {"get", "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", 200, true, "path /a x=1"},
    {"bare line ends", "GET /a?x=2 HTTP/1.1\nHost: h\n\n", 200, true, "path /a x=2"},
    {"empty lines first", "\r\n\r\nGET /a HTTP/1.1\r\n\r\n", 200, true, "path /a"},
    {"absolute form", "GET http://h:1/a?x=3 HTTP/1.1\r\n\r\n", 200, true, "path /a x=3"},
    {"percent-encoded", "GET /%61 HTTP/1.1\r\n\r\n", 200, true, "path /a"},
    {"under a prefix", "GET /sign/hall/state.json HTTP/1.1\r\n\r\n", 200, true, "under /sign/hall/state.json"},
    {"exact beats prefix", "GET /sign/list HTTP/1.1\r\n\r\n", 200, true, "exact"},
    {"unknown path", "GET /nothing HTTP/1.1\r\n\r\n", 404, true, "not found"},
    {"POST", "POST /a HTTP/1.1\r\n\r\n", 405, true, "Allow: GET, HEAD"},
    {"unknown method, unknown path", "BREW /nothing HTTP/1.1\r\n\r\n", 405, true, "Allow: GET, HEAD"},
    {"zero length is no body", "GET /a HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 200, true, "path /a"},
    {"HTTP/1.0", "GET /a HTTP/1.0\r\n\r\n", 200, false, "Connection: close"},
    {"HTTP/1.0 kept alive", "GET /a HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, true, "Connection: keep-alive"},
    {"Connection: close", "GET /a HTTP/1.1\r\nConnection: Keep-Alive, close\r\n\r\n", 200, false, "Connection: close"},
    {"a body", "GET /a HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n", 413, false, "Connection: close"},
    {"a chunked body", "POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413, false, "Connection: close"},
    {"a malformed length", "GET /a HTTP/1.1\r\nContent-Length: x\r\n\r\n", 413, false, "Connection: close"},
    {"HTTP/2", "GET /a HTTP/2.0\r\n\r\n", 505, false, "Connection: close"},
    {"no version", "GET /a\r\n\r\n", 400, false, "Connection: close"},
    {"packet bytes", "\x02\xff$C2packet\x03\r\n\r\n", 400, false, "Connection: close"},
    {"space before colon", "GET /a HTTP/1.1\r\nHost : h\r\n\r\n", 400, false, "Connection: close"},
    {"folded field", "GET /a HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400, false, "Connection: close"},
    {"bare CR in a value", "GET /a HTTP/1.1\r\nX: a\rb\r\n\r\n", 400, false, "a CR without its LF in a field value"},
    {"NUL in a value", std::string("GET /a HTTP/1.1\r\nX: a\0b\r\n\r\n", 24), 400, false, "a NUL byte in a field value"},
    {"control in the target", "GET /a\x01 HTTP/1.1\r\n\r\n", 400, false, "a control character in the request target"},
    {"two spaces", "GET  /a HTTP/1.1\r\n\r\n", 400, false, "no target"},
    {"tab in a value", "GET /a HTTP/1.1\r\nX: a\tb\r\n\r\n", 200, true, "path /a"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackClient peer(port);
    const Answer a = Exchange(peer, c.request);
    EXPECT_EQ(a.Status(), c.status) << a.bytes;
    EXPECT_TRUE(a.Body().find(c.bodyOrField) != std::string::npos || a.Says(c.bodyOrField))
        << a.bytes;
    EXPECT_EQ(a.Body().size(), a.ContentLength());
    if (c.stays) {
      EXPECT_FALSE(a.closed);
      EXPECT_EQ(Exchange(peer, "GET /a HTTP/1.1\r\n\r\n").Status(), 200) << "the same connection";
    } else {
      // The end comes right after the answer: a client that reads to the
      // end of the stream does not wait.
      EXPECT_TRUE(a.closed || EndsWithin(peer, 1000));
    }
  }
}

TEST_F(HttpServerTest, HeadIsGetWithoutTheBody) {
  ASSERT_NO_FATAL_FAILURE(Listen());
  LoopbackClient peer(port);
  const Answer get = Exchange(peer, "GET /a?x=5 HTTP/1.1\r\n\r\n");
  const Answer head = Exchange(peer, "HEAD /a?x=5 HTTP/1.1\r\n\r\n", true);
  EXPECT_EQ(head.Status(), 200);
  EXPECT_EQ(head.Head(), get.Head()) << "the same fields, Content-Length included";
  EXPECT_EQ(head.Body(), "");
  EXPECT_GT(head.ContentLength(), 0u);
  // Had a body followed, it would be read as the next answer.
  EXPECT_EQ(Exchange(peer, "GET /a?x=6 HTTP/1.1\r\n\r\n").Body(), "path /a x=6");
  LoopbackClient other(port);
  EXPECT_EQ(Exchange(other, "HEAD /nothing HTTP/1.1\r\n\r\n", true).Body(), "");
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
  ASSERT_NO_FATAL_FAILURE(Listen());
  LoopbackClient peer(port);
  ASSERT_TRUE(
      peer.Send(AsBytes("GET /a?x=1 HTTP/1.1\r\n\r\nHEAD /a HTTP/1.1\r\n\r\n"
                        "GET /a?x=3 HTTP/1.1\r\nConnection: close\r\n\r\n")));
  std::string all;
  ASSERT_TRUE(EndsWithin(peer, 5000, &all));
  const auto first = all.find("path /a x=1");
  const auto third = all.find("path /a x=3");
  ASSERT_NE(first, std::string::npos) << all;
  ASSERT_NE(third, std::string::npos) << all;
  int answers = 0;
  for (auto at = all.find("HTTP/1.1 200 "); at != std::string::npos;
       at = all.find("HTTP/1.1 200 ", at + 1))
    ++answers;
  EXPECT_EQ(answers, 3) << all;
  EXPECT_EQ(all.find("path", first + 1), third) << "HEAD sent no body: " << all;
}

// A head of exactly the limit is served; one byte more is refused, and so
// is an endless one, which is never taken in whole: the server closes the
// connection while the client is still sending.
TEST_F(HttpServerTest, HeadsLongerThanTheLimitAreRefused) {
  HttpServer::Limits limits;
  limits.maxHeadBytes = 4096;
  ASSERT_NO_FATAL_FAILURE(Listen(limits));
  const std::string start = "GET /a HTTP/1.1\r\nX: ";
  const std::string end = "\r\n\r\n";
  const std::string fits = start + std::string(4096 - start.size() - end.size(), 'f') + end;
  ASSERT_EQ(fits.size(), 4096u);
  LoopbackClient peer(port);
  EXPECT_EQ(Exchange(peer, fits).Status(), 200);
  LoopbackClient over(port);
  const Answer a = Exchange(over, start + std::string(4097 - start.size() - end.size(), 'f') + end);
  EXPECT_EQ(a.Status(), 431) << a.bytes;

  // 256 MiB of header, sent without blocking between turns of the loop.
  LoopbackClient endless(port);
  ASSERT_TRUE(endless.Send(AsBytes(start)));
  const std::string chunk(1 << 16, 'e');
  std::string answer;
  qint64 sent = 0;
  bool refused = false;
  WaitUntil(
      [&] {
        if (!endless.Receive(answer)) return refused = true;
        const ssize_t n = endless.SendSome(AsBytes(chunk));
        if (n < 0) return refused = true;
        sent += n;
        return sent > (256 << 20);
      },
      20000);
  EXPECT_TRUE(refused) << "the server took " << sent << " bytes of header";
  EXPECT_LT(sent, 64 << 20);
  if (!answer.empty()) {
    EXPECT_EQ(answer.rfind("HTTP/1.1 431 ", 0), 0u) << answer;
  }
}

// Bytes that can begin no request are answered 400 with the reason as
// they come, without waiting for a line end or the head's time-out.
TEST_F(HttpServerTest, BytesThatCanBeginNoRequestAreRefusedAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Listen());  // a head may take 10 s
  struct Start {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  // clang-format off
  const Start starts[] = {
    {"a TLS hello", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), "the request line"},
    {"NUL in the method", std::string("GE\0T /", 6), "a NUL byte in the request line"},
    {"a long run of letters", std::string(200, 'A'), "the method is longer than 32 characters"},
    {"NUL in a value", std::string("GET /a HTTP/1.1\r\nX: a\0", 23), "a NUL byte in a field value"},
    {"bare CR in a value", "GET /a HTTP/1.1\r\nX: a\rb", "a CR without its LF in a field value"},
    {"a bad version", "GET /a HTTX", "the HTTP version is not HTTP/x.y"},
    {"a folded line", "GET /a HTTP/1.1\r\n b", "a folded field line"},
  };
  // clang-format on
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    QElapsedTimer clock;
    clock.start();
    LoopbackClient peer(port);
    ASSERT_TRUE(peer.Send(AsBytes(start.bytes)));
    const Answer a = Await(peer);
    EXPECT_EQ(a.Status(), 400) << a.bytes;
    EXPECT_NE(a.Body().find(start.reason), std::string::npos) << a.bytes;
    EXPECT_LT(clock.elapsed(), 5000);
  }
  // The start of a good request waits for the rest, a CR for its LF.
  LoopbackClient patient(port);
  ASSERT_TRUE(patient.Send(AsBytes("GET /a HTTP/1.1\r\nX: a\r")));
  std::string early;
  EXPECT_FALSE(WaitUntil([&] { return !patient.Receive(early) || !early.empty(); }, 200)) << early;
  EXPECT_EQ(Exchange(patient, "\n\r\n").Status(), 200);
}

// A head that is not whole by the time-out is answered 408; a connection
// that began no request is closed without an answer, whether it never sent
// anything or was kept alive after an answer. Bytes that trickle in do not
// move the time-out.
TEST_F(HttpServerTest, HeadsThatTakeTooLongAndIdleConnectionsEnd) {
  ASSERT_NO_FATAL_FAILURE(Listen(Short()));
  QElapsedTimer clock;
  clock.start();
  LoopbackClient partial(port), silent(port), kept(port), trickle(port);
  ASSERT_TRUE(partial.Send(AsBytes("GET /a HTTP/1.1\r\nHost: h\r\n")));
  ASSERT_EQ(Exchange(kept, "GET /a HTTP/1.1\r\n\r\n").Status(), 200);
  std::string partialAnswer, silentAnswer, keptAnswer, trickleAnswer;
  bool partialEnded = false, silentEnded = false, keptEnded = false, trickleEnded = false;
  const uint8_t dot[] = {'x'};
  ASSERT_TRUE(trickle.Send(AsBytes("GET /a HTTP/1.1\r\nX: ")));
  WaitUntil(
      [&] {
        partialEnded |= !partial.Receive(partialAnswer);
        silentEnded |= !silent.Receive(silentAnswer);
        keptEnded |= !kept.Receive(keptAnswer);
        if (!trickleEnded) trickle.Send(dot);
        trickleEnded |= !trickle.Receive(trickleAnswer);
        return partialEnded && silentEnded && keptEnded && trickleEnded;
      },
      5000, 20);
  EXPECT_TRUE(partialEnded && silentEnded && keptEnded && trickleEnded);
  EXPECT_GE(clock.elapsed(), 280);
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_EQ(partialAnswer.rfind("HTTP/1.1 408 ", 0), 0u) << partialAnswer;
  EXPECT_EQ(trickleAnswer.rfind("HTTP/1.1 408 ", 0), 0u) << trickleAnswer;
  EXPECT_EQ(silentAnswer, "");
  EXPECT_EQ(keptAnswer, "");
}

// An answer the client does not read is given up once it makes no
// progress for the send time-out.
TEST_F(HttpServerTest, AnAnswerThatIsNotReadIsGivenUp) {
  ASSERT_NO_FATAL_FAILURE(Listen(Short()));
  LoopbackClient peer(port);
  ASSERT_TRUE(peer.Send(AsBytes("GET /big HTTP/1.1\r\n\r\n")));
  ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 1; }));
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }, 5000))
      << "the connection is still open";
}

TEST_F(HttpServerTest, OneConnectionMoreThanTheLimitIsClosedAtOnce) {
  HttpServer::Limits limits;
  limits.maxConnections = 3;
  ASSERT_NO_FATAL_FAILURE(Listen(limits));
  std::vector<LoopbackClient> held;
  for (int i = 0; i < 3; ++i) held.emplace_back(port);
  ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 3; }));
  LoopbackClient fourth(port);
  std::string answer;
  EXPECT_TRUE(EndsWithin(fourth, 2000, &answer));
  EXPECT_EQ(answer.rfind("HTTP/1.1 503 ", 0), 0u) << answer;
  EXPECT_EQ(server.OpenConnections(), 3);
  // The ones held are served, and a place freed is taken again.
  EXPECT_EQ(Exchange(held[0], "GET /a HTTP/1.1\r\n\r\n").Status(), 200);
  held[1].Close();
  ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 2; }));
  LoopbackClient next(port);
  EXPECT_EQ(Exchange(next, "GET /a HTTP/1.1\r\n\r\n").Status(), 200);
}

// One peer address cannot take every place: beyond its cap it is answered
// 503 while another address is still served.
TEST_F(HttpServerTest, APeerAddressHasACapOfItsOwn) {
  HttpServer::Limits limits;
  limits.maxConnections = 6;
  limits.maxConnectionsPerPeer = 4;
  ASSERT_NO_FATAL_FAILURE(Listen(limits));
  std::vector<LoopbackClient> held;
  for (int i = 0; i < 4; ++i) held.emplace_back(port);
  ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 4; }));
  LoopbackClient fifth(port);
  std::string answer;
  EXPECT_TRUE(EndsWithin(fifth, 2000, &answer));
  EXPECT_EQ(answer.rfind("HTTP/1.1 503 ", 0), 0u) << answer;
  EXPECT_NE(answer.find("from your address"), std::string::npos) << answer;
  EXPECT_NE(answer.find("Retry-After: "), std::string::npos) << answer;
  LoopbackClient other(port, LoopbackClient::From{2});
  ASSERT_TRUE(other.Connected());
  EXPECT_EQ(Exchange(other, "GET /a HTTP/1.1\r\n\r\n").Status(), 200);
  // A place given back is the peer's again.
  held.pop_back();
  ASSERT_TRUE(WaitUntil([&] { return server.OpenConnections() == 4; }));
  LoopbackClient again(port);
  EXPECT_EQ(Exchange(again, "GET /a HTTP/1.1\r\n\r\n").Status(), 200);
}

TEST_F(HttpServerTest, AnswersMadeLater) {
  HttpServer::Reply kept;
  server.GetLater("/later", [&](const HttpRequest&, HttpServer::Reply reply) {
    kept = reply;
    QTimer::singleShot(50, [reply] {
      HttpResponse response;
      response.body = "made later";
      reply(response);
      reply(HttpResponse::Text(500, "a second answer is ignored"));
    });
  });
  server.GetLater("/forgotten", [](const HttpRequest&, HttpServer::Reply) {});
  ASSERT_NO_FATAL_FAILURE(Listen());
  LoopbackClient peer(port);
  const Answer a = Exchange(peer, "GET /later HTTP/1.1\r\n\r\n");
  EXPECT_EQ(a.Body(), "made later");
  EXPECT_EQ(Exchange(peer, "GET /forgotten HTTP/1.1\r\n\r\n").Status(), 500);
  EXPECT_EQ(Exchange(peer, "GET /a HTTP/1.1\r\n\r\n").Status(), 200);
  // A client that went away before the answer: the answer goes nowhere.
  LoopbackClient gone(port);
  ASSERT_TRUE(gone.Send(AsBytes("GET /later HTTP/1.1\r\n\r\n")));
  gone.Close();
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 1; }, 2000));
}

// A WebSocket request on an upgrade route reaches Qt's WebSocket server
// with its bytes unread, on the connection the HTTP server accepted.
TEST_F(HttpServerTest, AWebSocketRequestIsHandedToAWebSocketServer) {
  QWebSocketServer sockets("sign", QWebSocketServer::NonSecureMode);
  std::vector<std::unique_ptr<QWebSocket>> accepted;
  QObject::connect(&sockets, &QWebSocketServer::newConnection, [&] {
    while (QWebSocket* socket = sockets.nextPendingConnection()) {
      socket->sendTextMessage("hello " + socket->requestUrl().path());
      accepted.emplace_back(socket);
    }
  });
  server.Upgrade("/events", [&](QTcpSocket* socket, const HttpRequest&) {
    socket->setParent(&sockets);
    sockets.handleConnection(socket);
  });
  ASSERT_NO_FATAL_FAILURE(Listen());

  QWebSocket client;
  QString message;
  QObject::connect(&client, &QWebSocket::textMessageReceived,
                   [&](const QString& text) { message = text; });
  client.open(QUrl(QString("ws://127.0.0.1:%1/events").arg(port)));
  ASSERT_TRUE(WaitUntil([&] { return !message.isEmpty(); }, 5000))
      << client.errorString().toStdString();
  EXPECT_EQ(message, "hello /events");
  EXPECT_EQ(server.OpenConnections(), 1) << "a handed-over connection still counts";

  // Without a WebSocket, the upgrade route is no page; elsewhere the
  // request for one is an ordinary request.
  LoopbackClient plain(port);
  EXPECT_EQ(Exchange(plain, "GET /events HTTP/1.1\r\n\r\n").Status(), 404);
  EXPECT_EQ(Exchange(plain, "GET /a HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n")
                .Status(),
            200);
  client.close();
  accepted.clear();
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 1; }, 5000));
}

TEST(OpenDescriptors, CountsTheProcesssDescriptors) {
  const long before = OpenDescriptorCount();
  ASSERT_GT(before, 2);
  int fds[10];
  for (int& fd : fds) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(OpenDescriptorCount(), before + 10);
  for (int fd : fds) ::close(fd);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// The reserve is the packet intakes' (one connection each, 16 to 64), and
// whatever else is held, however much of the limit it takes, leaves HTTP
// every descriptor beyond it.
TEST(OpenDescriptors, AConnectionMayStayWhileTheIntakesReserveIsLeftFree) {
  struct Case {
    const char* what;
    long held;
    rlim_t soft;
    std::size_t intakes;
    bool spare;
  };
  const Case cases[] = {
      {"one sign: 16 kept", 1024 - 16, 1024, 1, true},
      {"one sign: one more eats into the 16", 1024 - 15, 1024, 1, false},
      {"a few signs keep the least", 40 - 16, 40, 3, true},
      {"a few signs, at the least", 40 - 15, 40, 3, false},
      {"40 signs: one each", 1000 - 40, 1000, 40, true},
      {"40 signs, one short", 1000 - 39, 1000, 40, false},
      {"ports take 95 % of the limit, 64 free", 2048 - 64, 2048, 1900, true},
      {"ports take 95 %, 63 free", 2048 - 63, 2048, 1900, false},
      {"10,000 signs keep the most", 524288 - 64, 524288, 10000, true},
      {"a limit below the reserve", 0, 10, 1, false},
      {"held unknown", -1, 1024, 1, false},
      {"no limit", 1L << 40, RLIM_INFINITY, 1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(WithinSpare(c.held, c.soft, c.intakes), c.spare) << c.what;
  // What a wall's refusal check counts on for its signs.
  EXPECT_EQ(PacketDescriptorReserve(0), 16u);
  EXPECT_EQ(PacketDescriptorReserve(40), 40u);
  EXPECT_EQ(PacketDescriptorReserve(10000), 64u);
}

// Under the process's own soft limit, with the descriptors it holds now.
TEST(OpenDescriptors, TheProcessHasASpareDescriptorUntilTheReserveIsReached) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const rlim_t held = static_cast<rlim_t>(OpenDescriptorCount() - 1);  // without the counting one
  auto withSoftLimit = [&](rlim_t soft) {
    rlimit limit = saved;
    limit.rlim_cur = soft;
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const bool spare = DescriptorToSpare(1);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    return spare;
  };
  if (held + 17 > saved.rlim_max) GTEST_SKIP() << "the hard limit is below what is held";
  EXPECT_TRUE(withSoftLimit(held + 16));
  EXPECT_FALSE(withSoftLimit(held + 15));
}

}  // namespace
