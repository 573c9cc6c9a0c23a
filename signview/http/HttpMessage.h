#pragma once
// HTTP/1.x requests and responses as the HTTP server reads and writes them:
// the request's head (request line and header fields; the server takes no
// bodies) and a whole response.
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrlQuery>

struct HttpRequest {
  QByteArray method;     // "GET", "HEAD", … as sent (methods are case-sensitive)
  QByteArray target;     // the request target as sent: "/log?since=3"
  QString path;          // the target's path, percent-decoded: "/log"
  QUrlQuery query;       // the target's query: since=3
  int minorVersion = 1;  // HTTP/1.0 or HTTP/1.1
  // Header fields in order, names in lower case, values without the
  // white space around them.
  std::vector<std::pair<QByteArray, QByteArray>> headers;

  // The value of the first field named name (lower case), if any.
  std::optional<QByteArray> Header(QByteArrayView name) const;
  // Whether the comma-separated field name holds token (both compared
  // without regard to case): HasToken("connection", "close").
  bool HasToken(QByteArrayView name, QByteArrayView token) const;
  // Whether the request announces a body (a Content-Length above 0, or a
  // Transfer-Encoding).
  bool HasBody() const;
  // Whether the client keeps the connection after the answer: HTTP/1.1
  // unless "Connection: close", HTTP/1.0 only with "Connection: keep-alive".
  bool KeepAlive() const;
  // Whether it asks to switch the connection to the WebSocket protocol.
  bool WantsWebSocket() const;
};

// A whole response. Content-Length, Connection and the status line are
// added when it is written.
struct HttpResponse {
  int status = 200;
  QByteArray type = "text/plain; charset=utf-8";
  QByteArray body;
  std::vector<std::pair<QByteArray, QByteArray>> headers;  // more fields, as written

  // A short plain-text answer (a line and its end).
  static HttpResponse Text(int status, const QByteArray& line);
};

// The reason phrase of a status code ("Not Found"); "Unknown" for codes
// the server never sends.
QByteArray HttpReason(int status);

// Where the head that begins buffer ends: the offset just after its empty
// line, or -1 while it is incomplete. Lines end in CRLF or a bare LF; empty
// lines before the request line belong to the head. from is where the
// search may start again (bytes before it were searched before).
qsizetype FindHeadEnd(const QByteArray& buffer, qsizetype from = 0);

// Why a request is not served: the status to answer and a line saying why.
struct HttpRefusal {
  int status = 400;
  QByteArray reason;
};

// Parses a whole head (as FindHeadEnd delimits it). A head that is no
// HTTP/1.x request gives the refusal to answer instead: 400 for a malformed
// one (RFC 9112: a request line of method, target and version; fields of a
// token name and a value without control characters but HTAB, no folded
// lines, no CR but before LF, no NUL), 505 for another HTTP version.
std::variant<HttpRequest, HttpRefusal> ParseRequestHead(QByteArrayView head);

// Checks the lines of a head as its bytes arrive, so that bytes which can
// begin no request are refused at once rather than when the head is
// complete or its time is up. Feed it the growing buffer (the same bytes
// and more each time); Reset it for the next request.
class HeadCheck {
public:
  // A refusal (400) once buffer can no longer begin a request.
  std::optional<HttpRefusal> Feed(QByteArrayView buffer);
  void Reset() { *this = HeadCheck(); }

private:
  qsizetype lineStart_ = 0;  // where the first line not yet whole begins
  bool sawRequestLine_ = false;
  bool ended_ = false;  // the head's empty line came
};

// Whether a request for a WebSocket (RFC 6455, 4.2.1) may be answered 101:
// GET, HTTP/1.1, a Sec-WebSocket-Key of 16 bytes in base64 and
// Sec-WebSocket-Version 13. Else the refusal (400 with the reason).
std::optional<HttpRefusal> CheckWebSocketRequest(const HttpRequest& request);
// The Sec-WebSocket-Accept value for a request's key.
QByteArray WebSocketAccept(QByteArrayView key);

// The bytes of a response: status line, fields, empty line, then the body
// unless withBody is false (an answer to HEAD: the same fields, Content-
// Length included, without the body).
QByteArray SerializeResponse(const HttpResponse& response, bool keepAlive, bool withBody);
