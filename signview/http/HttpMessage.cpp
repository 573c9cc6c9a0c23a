#include "HttpMessage.h"

#include <QUrl>

namespace {
// The characters of a token (RFC 9110): method and field names.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool IsToken(QByteArrayView text) {
  if (text.isEmpty()) return false;
  for (char c : text)
    if (!IsTokenChar(c)) return false;
  return true;
}

QByteArrayView StripCr(QByteArrayView line) { return line.endsWith('\r') ? line.chopped(1) : line; }
}  // namespace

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

std::variant<HttpRequest, int> ParseRequestHead(QByteArrayView head) {
  while (!head.isEmpty() && (head.front() == '\r' || head.front() == '\n')) head = head.sliced(1);
  qsizetype lineEnd = head.indexOf('\n');
  if (lineEnd < 0) return 400;
  const QByteArrayView requestLine = StripCr(head.first(lineEnd));

  // method SP request-target SP HTTP-version
  const qsizetype firstSpace = requestLine.indexOf(' ');
  const qsizetype lastSpace = requestLine.lastIndexOf(' ');
  if (firstSpace <= 0 || lastSpace <= firstSpace + 1) return 400;
  HttpRequest request;
  const QByteArrayView method = requestLine.first(firstSpace);
  const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
  const QByteArrayView version = requestLine.sliced(lastSpace + 1);
  if (!IsToken(method) || target.contains(' ')) return 400;
  if (!version.startsWith("HTTP/") || version.size() != 8 || version[6] != '.') return 400;
  if (version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') return 400;
  if (version[5] != '1') return 505;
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
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0 || !IsToken(line.first(colon))) return 400;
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
