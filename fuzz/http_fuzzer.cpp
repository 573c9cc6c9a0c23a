// libFuzzer target: the bytes of an HTTP connection through the request
// head reader as the server reads them (in pieces: the head's end found
// piece by piece, each line checked as it comes), then the whole head
// parsed, and what follows it read as WebSocket frames from a client.
//
// Input: one byte choosing the size of the pieces (1 to 64), then the
// connection's bytes. Besides the sanitizers' findings it stops on:
//   - a head end found piece by piece that differs from the one found in
//     the whole buffer;
//   - bytes refused as they came whose whole head parses, or a whole head
//     refused 400 whose lines were all taken as they came (the two checks
//     must agree).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "HttpMessage.h"
#include "WebSocketFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t step = 1 + data[0] % 64;
  ++data;
  --size;

  QByteArray buffer;
  HeadCheck check;
  std::optional<HttpRefusal> early;
  qsizetype scanned = 0;
  qsizetype end = -1;
  for (size_t at = 0; at < size && !early && end < 0; at += step) {
    buffer.append(reinterpret_cast<const char*>(data + at),
                  static_cast<qsizetype>(std::min(step, size - at)));
    end = FindHeadEnd(buffer, scanned);
    scanned = buffer.size();
    early = check.Feed(end < 0 ? QByteArrayView(buffer) : QByteArrayView(buffer).first(end));
  }
  if (FindHeadEnd(buffer) != end) std::abort();
  if (end < 0) return 0;

  const auto parsed = ParseRequestHead(QByteArrayView(buffer).first(end));
  const auto* refusal = std::get_if<HttpRefusal>(&parsed);
  if (early && !refusal) std::abort();
  if (!early && refusal && refusal->status == 400) std::abort();
  if (const auto* request = std::get_if<HttpRequest>(&parsed)) {
    (void)request->KeepAlive();
    (void)request->HasBody();
    if (request->WantsWebSocket() && !CheckWebSocketRequest(*request))
      (void)WebSocketAccept(*request->Header("sec-websocket-key"));
  }

  // What follows the head, as a client's frames.
  std::span<const uint8_t> rest(data + end, size - static_cast<size_t>(end));
  while (!rest.empty()) {
    const auto read = websocket::ReadFrameHead(rest, 4096);
    const auto* head = std::get_if<websocket::FrameHead>(&read);
    if (!head) break;
    if (head->length > 4096) std::abort();
    const size_t whole = head->size + head->length;
    if (whole > rest.size()) break;
    rest = rest.subspan(whole);
  }
  return 0;
}
