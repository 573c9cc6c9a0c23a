// WebSockets on the HTTP server: the handshake checked as RFC 6455 asks,
// the places WebSockets may take, and the server's side of one
// (WebSocketLink) against clients that send too much, break the protocol,
// read nothing or answer no ping.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include "HttpServer.h"
#include "LoopbackClient.h"
#include "RawWebSocket.h"
#include "WaitUntil.h"
#include "WebSocketLink.h"

namespace {

std::span<const uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class WebSocketTest : public testing::Test {
protected:
  void Listen(const HttpServer::Limits& limits = {}) {
    server.SetLimits(limits);
    server.Get("/a", [](const HttpRequest&) { return HttpResponse::Text(200, "plain"); });
    server.Upgrade(
        "/*",
        [this](QTcpSocket* socket, const HttpRequest& request) {
          auto* link = new WebSocketLink(socket, request, linkLimits, &owner);
          links.push_back(link);
          QObject::connect(link, &WebSocketLink::ended, link, &QObject::deleteLater);
        },
        [](const HttpRequest& request) { return request.path.startsWith("/live"); });
    port = server.Listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
  }

  HttpServer server;
  QObject owner;
  WebSocketLink::Limits linkLimits;
  std::vector<QPointer<WebSocketLink>> links;
  quint16 port = 0;
};

TEST_F(WebSocketTest, HandshakesAreCheckedBeforeAnyWebSocketBegins) {
  ASSERT_NO_FATAL_FAILURE(Listen());
  struct Case {
    const char* name;
    std::string request;
    int status;
    std::string reason;
  };
  const std::string version = "Sec-WebSocket-Version: 13\r\n";
  const std::string key = "Sec-WebSocket-Key: " + kKey + "\r\n";
  // clang-format off
  const Case cases[] = {
    {"good", GoodHandshake(), 101, "Sec-WebSocket-Accept: " + kAccept},
    {"no key", Handshake("/live", version), 400, "no Sec-WebSocket-Key"},
    {"empty key", Handshake("/live", "Sec-WebSocket-Key:\r\n" + version), 400, "no Sec-WebSocket-Key"},
    {"key not base64", Handshake("/live", "Sec-WebSocket-Key: !!!!!!!!!!!!!!!!!!!!!!==\r\n" + version), 400, "16 bytes in base64"},
    {"key of 15 bytes", Handshake("/live", "Sec-WebSocket-Key: AAAAAAAAAAAAAAAAAAAA\r\n" + version), 400, "16 bytes in base64"},
    {"no version", Handshake("/live", key), 400, "Sec-WebSocket-Version 13"},
    {"empty version", Handshake("/live", key + "Sec-WebSocket-Version:\r\n"), 400, "Sec-WebSocket-Version 13"},
    {"version 8", Handshake("/live", key + "Sec-WebSocket-Version: 8\r\n"), 400, "Sec-WebSocket-Version 13"},
    {"HTTP/1.0", "GET /live HTTP/1.0\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n" + key + version + "\r\n", 400, "HTTP/1.1"},
    {"POST", "POST /live HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n" + key + version + "\r\n", 400, "with GET"},
    {"HEAD (no body)", "HEAD /live HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n" + key + version + "\r\n", 400, ""},
    {"no such stream", GoodHandshake("/nope/leds"), 404, "no such stream"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port);
    const std::string head = client.Open(c.request);
    EXPECT_EQ(head.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << head;
    if (c.status != 101) {
      EXPECT_TRUE(client.EndsWithin(2000));
    }
    EXPECT_NE((head + client.in).find(c.reason), std::string::npos) << head << client.in;
  }
  EXPECT_TRUE(WaitUntil([&] { return server.OpenConnections() == 0; }, 5000));
}

// WebSockets have places of their own, fewer than the connections, and a
// cap per peer address; plain requests are served meanwhile.
TEST_F(WebSocketTest, WebSocketsCannotTakeEveryPlace) {
  HttpServer::Limits limits;
  limits.maxConnections = 8;
  limits.maxWebSockets = 3;
  limits.maxWebSocketsPerPeer = 2;
  ASSERT_NO_FATAL_FAILURE(Listen(limits));
  std::vector<std::unique_ptr<RawClient>> open;
  const auto openFrom = [&](uint8_t last) {
    open.push_back(std::make_unique<RawClient>(port, LoopbackClient::From{last}));
    return open.back()->Open();
  };
  EXPECT_EQ(openFrom(1).rfind("HTTP/1.1 101 ", 0), 0u);
  EXPECT_EQ(openFrom(1).rfind("HTTP/1.1 101 ", 0), 0u);
  const std::string third = openFrom(1);
  EXPECT_EQ(third.rfind("HTTP/1.1 503 ", 0), 0u) << third;
  EXPECT_NE((third + open.back()->in).find("from your address"), std::string::npos);
  EXPECT_NE(third.find("Retry-After: "), std::string::npos) << third;
  EXPECT_EQ(openFrom(2).rfind("HTTP/1.1 101 ", 0), 0u);
  const std::string full = openFrom(3);
  EXPECT_EQ(full.rfind("HTTP/1.1 503 ", 0), 0u) << full;
  EXPECT_EQ(server.OpenWebSockets(), 3);
  // Plain requests still have their places.
  for (int i = 0; i < 3; ++i) {
    LoopbackClient plain(port);
    std::string answer;
    ASSERT_TRUE(plain.Send(AsBytes("GET /a HTTP/1.1\r\nConnection: close\r\n\r\n")));
    WaitUntil([&] { return !plain.Receive(answer); }, 5000);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer;
  }
  // A WebSocket that ends gives its place back.
  open.front().reset();
  ASSERT_TRUE(WaitUntil([&] { return server.OpenWebSockets() == 2; }, 5000));
  EXPECT_EQ(openFrom(1).rfind("HTTP/1.1 101 ", 0), 0u);
}

// Frames that are too large or break the protocol are refused with the
// close code RFC 6455 names, at once, without the server reading them.
TEST_F(WebSocketTest, FramesTooLargeOrUnmaskedAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Listen());
  const std::string kib(1024, 'k');
  struct Case {
    const char* name;
    std::string frames;
    uint16_t code;
  };
  // clang-format off
  const Case cases[] = {
    {"a text frame announcing 1.5 GB", ClientFrame(0x81, kib, true, 1500000000ull), 1009},
    {"a binary frame of 5 KiB", ClientFrame(0x82, std::string(5 * 1024, 'b')), 1009},
    {"continuations without end", ClientFrame(0x02, kib) + ClientFrame(0x00, kib) + ClientFrame(0x00, kib) +
                                   ClientFrame(0x00, kib) + ClientFrame(0x00, kib), 1009},
    {"an unmasked frame", ClientFrame(0x81, "hello", false), 1002},
    {"reserved bits", ClientFrame(0xC1, "hello"), 1002},
    {"an unknown opcode", ClientFrame(0x83, "hello"), 1002},
    {"a long ping", ClientFrame(0x89, std::string(126, 'p')), 1002},
    {"a fragmented ping", ClientFrame(0x09, "p"), 1002},
    {"a continuation first", ClientFrame(0x80, "c"), 1002},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port);
    ASSERT_EQ(client.Open().rfind("HTTP/1.1 101 ", 0), 0u);
    ASSERT_TRUE(client.peer.Send(AsBytes(c.frames)));
    const auto close = client.Await(0x8);
    ASSERT_TRUE(close) << "no close frame";
    EXPECT_EQ(close->CloseCode(), c.code);
    EXPECT_TRUE(client.EndsWithin(3000));
  }
  // Small messages in pieces and pings are taken; the client's close is
  // answered with its code.
  RawClient polite(port);
  ASSERT_EQ(polite.Open().rfind("HTTP/1.1 101 ", 0), 0u);
  ASSERT_TRUE(polite.peer.Send(AsBytes(ClientFrame(0x01, "he") + ClientFrame(0x89, "p1") +
                                       ClientFrame(0x80, "llo") + ClientFrame(0x82, kib))));
  const auto pong = polite.Await(0xA);
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->payload, "p1");
  ASSERT_TRUE(polite.peer.Send(AsBytes(ClientFrame(0x88, std::string("\x03\xe8", 2)))));
  const auto close = polite.Await(0x8);
  ASSERT_TRUE(close);
  EXPECT_EQ(close->CloseCode(), 1000);
  EXPECT_TRUE(polite.EndsWithin(3000));
}

// A client that sends pings and reads none of the pongs is dropped once
// what waits for it passes the bound.
TEST_F(WebSocketTest, PongsQueuedForAClientThatDoesNotReadAreBounded) {
  linkLimits.maxQueuedBytes = 64 * 1024;
  ASSERT_NO_FATAL_FAILURE(Listen());
  RawClient flood(port, LoopbackClient::From{1, 4096});
  ASSERT_EQ(flood.Open().rfind("HTTP/1.1 101 ", 0), 0u);
  std::string pings;
  for (int i = 0; i < 512; ++i) pings += ClientFrame(0x89, std::string(125, 'p'));
  qint64 sent = 0;
  qint64 mostQueued = 0;
  bool dropped = false;
  WaitUntil(
      [&] {
        for (const auto& link : links)
          if (link) mostQueued = std::max(mostQueued, link->Queued());
        const long n = flood.peer.SendSome(AsBytes(pings));
        if (n < 0) return dropped = true;
        sent += n;
        if (server.OpenConnections() == 0) return dropped = true;
        return sent > (256 << 20);
      },
      30000);
  EXPECT_TRUE(dropped) << "the server took " << sent << " bytes of pings";
  EXPECT_LT(sent, 64 << 20);
  EXPECT_LE(mostQueued, linkLimits.maxQueuedBytes + 256);
}

// Pings go out; a client that answers them stays, one that does not (or
// sends pongs of its own that answer none) is dropped once the time for an
// answer is up.
TEST_F(WebSocketTest, AClientThatAnswersNoPingIsDropped) {
  linkLimits.pingIntervalMs = 50;
  linkLimits.pongTimeoutMs = 300;
  ASSERT_NO_FATAL_FAILURE(Listen());
  RawClient silent(port), answering(port), pretending(port);
  ASSERT_EQ(silent.Open().rfind("HTTP/1.1 101 ", 0), 0u);
  ASSERT_EQ(answering.Open().rfind("HTTP/1.1 101 ", 0), 0u);
  ASSERT_EQ(pretending.Open().rfind("HTTP/1.1 101 ", 0), 0u);
  int answered = 0;
  bool silentEnded = false, pretendingEnded = false;
  WaitUntil(
      [&] {
        silentEnded = silentEnded || silent.EndsWithin(0);
        // Pongs of its own, none carrying a ping's payload.
        if (!pretendingEnded) pretending.peer.Send(Bytes(ClientFrame(0x8A, "alive")));
        pretendingEnded = pretendingEnded || pretending.EndsWithin(0);
        if (!answering.ended && !answering.peer.Receive(answering.in)) answering.ended = true;
        while (auto frame = TakeFrame(answering.in)) {
          if (frame->opcode != 0x9) continue;
          ++answered;
          answering.peer.Send(AsBytes(ClientFrame(0x8A, frame->payload)));
        }
        return answering.ended || (silentEnded && pretendingEnded && answered >= 12);
      },
      10000);
  EXPECT_TRUE(silentEnded);
  EXPECT_TRUE(pretendingEnded);
  EXPECT_FALSE(answering.ended) << "after " << answered << " pings answered";
  EXPECT_GE(answered, 12);  // over 600 ms of pings, twice the time for an answer
}

// A WebSocket client of Qt gets what the link sends, short and long.
TEST_F(WebSocketTest, MessagesReachAWebSocketClient) {
  ASSERT_NO_FATAL_FAILURE(Listen());
  QWebSocket client;
  QStringList texts;
  QByteArrayList binaries;
  QObject::connect(&client, &QWebSocket::textMessageReceived,
                   [&](const QString& text) { texts << text; });
  QObject::connect(&client, &QWebSocket::binaryMessageReceived,
                   [&](const QByteArray& bytes) { binaries << bytes; });
  client.open(QUrl(QString("ws://127.0.0.1:%1/live").arg(port)));
  ASSERT_TRUE(WaitUntil([&] { return !links.empty() && links.back(); }, 5000));
  ASSERT_TRUE(WaitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 5000));
  const QByteArray big(70000, 'x');  // a 64-bit length
  ASSERT_TRUE(links.back()->SendText("hello"));
  ASSERT_TRUE(links.back()->SendBinary(big));
  ASSERT_TRUE(WaitUntil([&] { return !binaries.isEmpty(); }, 5000));
  EXPECT_EQ(texts, QStringList{"hello"});
  EXPECT_EQ(binaries.front(), big);
}

}  // namespace
