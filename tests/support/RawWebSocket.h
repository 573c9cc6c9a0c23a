#pragma once
// A WebSocket client of a test, by hand on a LoopbackClient: the
// handshake, frames as a client sends them (masked or not, announcing any
// length), and the server's frames read back, so that tests can send what
// no well-behaved client would.
#include <cstdint>
#include <optional>
#include <string>

#include "LoopbackClient.h"
#include "WaitUntil.h"

// The example key of RFC 6455, 1.3, and its answer.
const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";
const std::string kAccept = "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=";

inline std::string Handshake(const std::string& path, const std::string& fields) {
  return "GET " + path + " HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n" +
         fields + "\r\n";
}
inline std::string GoodHandshake(const std::string& path = "/live") {
  return Handshake(path, "Sec-WebSocket-Key: " + kKey + "\r\nSec-WebSocket-Version: 13\r\n");
}

// A client's frame: masked unless told otherwise; length announced as
// given (it may exceed the payload sent).
inline std::string ClientFrame(uint8_t first, const std::string& payload, bool masked = true,
                               uint64_t announced = UINT64_MAX) {
  const uint64_t n = announced == UINT64_MAX ? payload.size() : announced;
  std::string frame(1, static_cast<char>(first));
  const char mask = masked ? char(0x80) : 0;
  if (n < 126) {
    frame += static_cast<char>(mask | static_cast<char>(n));
  } else if (n <= 0xFFFF) {
    frame += static_cast<char>(mask | 126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n);
  } else {
    frame += static_cast<char>(mask | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>(n >> shift);
  }
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  if (masked) frame.append(key, 4);
  for (std::size_t i = 0; i < payload.size(); ++i)
    frame += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return frame;
}

// A frame from the server, read off the front of bytes.
struct ServerFrame {
  uint8_t opcode = 0;
  std::string payload;
  uint16_t CloseCode() const {
    return payload.size() < 2
               ? 0
               : static_cast<uint16_t>((uint8_t(payload[0]) << 8) | uint8_t(payload[1]));
  }
};
inline std::optional<ServerFrame> TakeFrame(std::string& bytes) {
  if (bytes.size() < 2) return std::nullopt;
  uint64_t n = uint8_t(bytes[1]) & 0x7F;
  std::size_t at = 2;
  if (n >= 126) {
    const std::size_t extra = n == 126 ? 2 : 8;
    if (bytes.size() < 2 + extra) return std::nullopt;
    n = 0;
    for (std::size_t i = 0; i < extra; ++i) n = (n << 8) | uint8_t(bytes[2 + i]);
    at += extra;
  }
  if (bytes.size() < at + n) return std::nullopt;
  ServerFrame frame{static_cast<uint8_t>(uint8_t(bytes[0]) & 0x0F), bytes.substr(at, n)};
  bytes.erase(0, at + n);
  return frame;
}

// A raw WebSocket client on a LoopbackClient: what came after the 101.
class RawClient {
public:
  explicit RawClient(uint16_t port, const LoopbackClient::From& from = {}) : peer(port, from) {}

  // Sends the handshake; the server's head, once whole (empty when the
  // connection ended first).
  std::string Open(const std::string& handshake = GoodHandshake()) {
    std::string head;
    if (!peer.Send(Bytes(handshake))) return head;
    WaitUntil(
        [&] {
          if (!peer.Receive(in)) ended = true;
          return ended || in.find("\r\n\r\n") != std::string::npos;
        },
        5000);
    const auto end = in.find("\r\n\r\n");
    if (end != std::string::npos) {
      head = in.substr(0, end + 4);
      in.erase(0, end + 4);
    }
    return head;
  }
  // Reads frames until one of opcode came or the connection ended.
  std::optional<ServerFrame> Await(uint8_t opcode, int timeoutMs = 5000) {
    std::optional<ServerFrame> found;
    WaitUntil(
        [&] {
          if (!ended && !peer.Receive(in)) ended = true;
          while (auto frame = TakeFrame(in))
            if (frame->opcode == opcode) found = frame;
          return found || ended;
        },
        timeoutMs);
    return found;
  }
  bool EndsWithin(int timeoutMs) {
    return WaitUntil([&] { return ended || (ended = !peer.Receive(in)); }, timeoutMs);
  }

  LoopbackClient peer;
  std::string in;
  bool ended = false;
};
