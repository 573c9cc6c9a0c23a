#include "HttpMessage.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {
// The characters of a token (RFC 9110): method and field names.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

QByteArrayView StripCr(QByteArrayView line) { return line.endsWith('\r') ? line.chopped(1) : line; }

constexpr qsizetype kMaxMethod = 32;

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// What makes a control character in a head wrong.
QByteArray ControlFault(char c, const char* where) {
  if (c == '\0') return QByteArray("a NUL byte in ") + where;
  if (c == '\r') return QByteArray("a CR without its LF in ") + where;
  return QByteArray("a control character in ") + where;
}

// What is wrong with a request line (without its line end), or nothing.
// complete is false while more of the line may come: then only what came
// is checked.
std::optional<QByteArray> RequestLineFault(QByteArrayView line, bool complete) {
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n && IsTokenChar(line[i])) ++i;
  // Methods are short words: a longer run of letters is no request.
  if (i > kMaxMethod)
    return "the method is longer than " + QByteArray::number(kMaxMethod) + " characters";
  if (i == n) {
    if (!complete) return std::nullopt;
    return QByteArray("the request line is no method, target and HTTP version");
  }
  if (line[i] != ' ' || i == 0) {
    if (IsControl(line[i])) return ControlFault(line[i], "the request line");
    return QByteArray("the request line begins with no method");
  }
  const qsizetype targetStart = ++i;
  while (i < n && !IsControl(line[i]) && line[i] != ' ') ++i;
  if (i == n) {
    if (!complete) return std::nullopt;
    return QByteArray("the request line has no HTTP version");
  }
  if (line[i] != ' ') return ControlFault(line[i], "the request target");
  if (i == targetStart) return QByteArray("the request line has no target");
  const QByteArrayView version = line.sliced(i + 1);
  static constexpr char kForm[] = "HTTP/0.0";
  if (version.size() > 8) return QByteArray("the HTTP version is not HTTP/x.y");
  for (qsizetype k = 0; k < version.size(); ++k) {
    const bool digit = version[k] >= '0' && version[k] <= '9';
    if (kForm[k] == '0' ? !digit : version[k] != kForm[k]) {
      if (IsControl(version[k])) return ControlFault(version[k], "the request line");
      return QByteArray("the HTTP version is not HTTP/x.y");
    }
  }
  if (complete && version.size() != 8) return QByteArray("the HTTP version is not HTTP/x.y");
  return std::nullopt;
}

// What is wrong with a field line (without its line end), or nothing.
std::optional<QByteArray> FieldLineFault(QByteArrayView line, bool complete) {
  const qsizetype n = line.size();
  if (n > 0 && (line[0] == ' ' || line[0] == '\t'))
    return QByteArray("a folded field line (it begins with white space)");
  qsizetype i = 0;
  while (i < n && IsTokenChar(line[i])) ++i;
  if (i == n) {
    if (!complete) return std::nullopt;
    return QByteArray("a field line without a colon");
  }
  if (line[i] != ':' || i == 0) {
    if (IsControl(line[i])) return ControlFault(line[i], "a field name");
    return QByteArray("a field name is no token");
  }
  for (++i; i < n; ++i)
    if (IsControl(line[i]) && line[i] != '\t') return ControlFault(line[i], "a field value");
  return std::nullopt;
}
}  // namespace

std::optional<HttpRefusal> HeadCheck::Feed(QByteArrayView buffer) {
  while (!ended_) {
    const qsizetype lf = buffer.indexOf('\n', lineStart_);
    const bool complete = lf >= 0;
    QByteArrayView line = buffer.sliced(lineStart_, (complete ? lf : buffer.size()) - lineStart_);
    // A CR at the end of what came may be followed by its LF.
    line = StripCr(line);
    if (complete && line.isEmpty()) {
      // Empty lines before the request line are skipped; after it, the
      // head ends.
      ended_ = sawRequestLine_;
      lineStart_ = lf + 1;
      continue;
    }
    const auto fault =
        sawRequestLine_ ? FieldLineFault(line, complete) : RequestLineFault(line, complete);
    if (fault) return HttpRefusal{400, *fault};
    if (!complete) break;
    sawRequestLine_ = true;
    lineStart_ = lf + 1;
  }
  return std::nullopt;
}

std::optional<HttpRefusal> CheckWebSocketRequest(const HttpRequest& request) {
  if (request.method != "GET") return HttpRefusal{400, "a WebSocket is asked for with GET"};
  if (request.minorVersion < 1) return HttpRefusal{400, "a WebSocket needs HTTP/1.1"};
  const auto key = request.Header("sec-websocket-key");
  if (!key || key->isEmpty()) return HttpRefusal{400, "the request has no Sec-WebSocket-Key"};
  const auto decoded =
      QByteArray::fromBase64Encoding(*key, QByteArray::AbortOnBase64DecodingErrors);
  if (key->size() != 24 || !decoded || decoded.decoded.size() != 16)
    return HttpRefusal{400, "the Sec-WebSocket-Key is not 16 bytes in base64"};
  if (request.Header("sec-websocket-version") != QByteArray("13"))
    return HttpRefusal{400, "only Sec-WebSocket-Version 13 is spoken here"};
  return std::nullopt;
}

QByteArray WebSocketAccept(QByteArrayView key) {
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  sha1.addData(key);
  sha1.addData("258EAFA5-E914-47DA-95CA-C5AB0DC85B11");
  return sha1.result().toBase64();
}

std::optional<QByteArray> HttpRequest::Header(QByteArrayView name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return std::nullopt;
}

bool HttpRequest::HasToken(QByteArrayView name, QByteArrayView token) const {
  for (const auto& [key, value] : headers) {
    if (key != name) continue;
    for (const QByteArray& part : value.split(','))
      if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool HttpRequest::HasBody() const {
  if (Header("transfer-encoding")) return true;
  for (const auto& [key, value] : headers) {
    if (key != "content-length") continue;
    // Any length but a plain zero: a malformed one announces a body of
    // unknown size just as well.
    bool ok = false;
    const qulonglong length = value.toULongLong(&ok);
    if (!ok || length > 0) return true;
  }
  return false;
}

bool HttpRequest::KeepAlive() const {
  if (HasToken("connection", "close")) return false;
  return minorVersion >= 1 || HasToken("connection", "keep-alive");
}

bool HttpRequest::WantsWebSocket() const {
  return HasToken("connection", "upgrade") && HasToken("upgrade", "websocket");
}

HttpResponse HttpResponse::Text(int status, const QByteArray& line) {
  HttpResponse response;
  response.status = status;
  response.body = line + '\n';
  return response;
}

QByteArray HttpReason(int status) {
  switch (status) {
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
  }
}

qsizetype FindHeadEnd(const QByteArray& buffer, qsizetype from) {
  // Empty lines before the request line are skipped (a client may send
  // one after a previous request); the head's end is the first empty line
  // after a line with text.
  qsizetype start = 0;
  while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;
  // A line end needs its '\n'; look back far enough to see a "\r\n" or
  // "\n" that began before from.
  qsizetype at = std::max(start, from - 3);
  while ((at = buffer.indexOf('\n', at)) >= 0) {
    qsizetype next = at + 1;
    if (next < buffer.size() && buffer[next] == '\r') ++next;
    if (next < buffer.size() && buffer[next] == '\n') return next + 1;
    if (next >= buffer.size()) return -1;
    at = at + 1;
  }
  return -1;
}

std::variant<HttpRequest, HttpRefusal> ParseRequestHead(QByteArrayView head) {
  // Empty lines before the request line are skipped; a CR is part of one
  // only before its LF.
  while (head.startsWith('\n') || head.startsWith("\r\n"))
    head = head.sliced(head.indexOf('\n') + 1);
  qsizetype lineEnd = head.indexOf('\n');
  if (lineEnd < 0) return HttpRefusal{400, "the request line has no end"};
  const QByteArrayView requestLine = StripCr(head.first(lineEnd));
  if (auto fault = RequestLineFault(requestLine, true)) return HttpRefusal{400, *fault};

  // method SP request-target SP HTTP-version, each without a space
  const qsizetype firstSpace = requestLine.indexOf(' ');
  const qsizetype lastSpace = requestLine.lastIndexOf(' ');
  HttpRequest request;
  const QByteArrayView method = requestLine.first(firstSpace);
  const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
  const QByteArrayView version = requestLine.sliced(lastSpace + 1);
  if (version[5] != '1') return HttpRefusal{505, "only HTTP/1.0 and HTTP/1.1 are served here"};
  request.method = method.toByteArray();
  request.target = target.toByteArray();
  request.minorVersion = version[7] - '0';

  // The target's path and query: origin form ("/a?b") or absolute form
  // ("http://host/a?b"); anything else ("*", "host:port") has no path.
  QByteArrayView pathAndQuery = target;
  if (!target.startsWith('/')) {
    const QUrl url(QString::fromLatin1(target));
    if (!url.isValid() || url.scheme().isEmpty()) {
      pathAndQuery = {};
    } else {
      const qsizetype afterScheme = target.indexOf("//");
      const qsizetype pathStart = afterScheme < 0 ? -1 : target.indexOf('/', afterScheme + 2);
      pathAndQuery = pathStart < 0 ? QByteArrayView("/") : target.sliced(pathStart);
    }
  }
  const qsizetype question = pathAndQuery.indexOf('?');
  const QByteArrayView rawPath = question < 0 ? pathAndQuery : pathAndQuery.first(question);
  request.path = QUrl::fromPercentEncoding(rawPath.toByteArray());
  if (question >= 0)
    request.query = QUrlQuery(QString::fromUtf8(pathAndQuery.sliced(question + 1)));

  // name ":" OWS value OWS, one field a line; no white space before the
  // colon and no folded lines.
  QByteArrayView rest = head.sliced(lineEnd + 1);
  while (!rest.isEmpty()) {
    lineEnd = rest.indexOf('\n');
    const QByteArrayView line = StripCr(lineEnd < 0 ? rest : rest.first(lineEnd));
    rest = lineEnd < 0 ? QByteArrayView() : rest.sliced(lineEnd + 1);
    if (line.isEmpty()) break;
    if (auto fault = FieldLineFault(line, true)) return HttpRefusal{400, *fault};
    const qsizetype colon = line.indexOf(':');
    request.headers.emplace_back(line.first(colon).toByteArray().toLower(),
                                 line.sliced(colon + 1).trimmed().toByteArray());
  }
  return request;
}

QByteArray SerializeResponse(const HttpResponse& response, bool keepAlive, bool withBody) {
  QByteArray out;
  out.reserve(256 + (withBody ? response.body.size() : 0));
  out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + HttpReason(response.status) +
         "\r\n";
  if (!response.type.isEmpty()) out += "Content-Type: " + response.type + "\r\n";
  out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (withBody) out += response.body;
  return out;
}
