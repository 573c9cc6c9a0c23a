#pragma once
// The frames of a WebSocket (RFC 6455, section 5) as a server reads and
// writes them: the head of a frame from a client, and whole frames to it.
// Plain C++ on bytes, no Qt.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace websocket {

enum Opcode : uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xA,
};

// Close codes the server sends.
inline constexpr uint16_t kNormalClosure = 1000;
inline constexpr uint16_t kGoingAway = 1001;
inline constexpr uint16_t kProtocolError = 1002;
inline constexpr uint16_t kTooBig = 1009;

struct FrameHead {
  bool fin = false;
  uint8_t opcode = 0;
  uint64_t length = 0;  // of the payload
  uint8_t mask[4] = {};
  std::size_t size = 0;  // of the head: 6 to 14 bytes
};

// Why a client's frame is refused: the close code and a reason.
struct FrameFault {
  uint16_t code = kProtocolError;
  std::string reason;
};

// The head of a client's frame at the start of bytes: nothing while more
// bytes are needed, a fault as soon as the bytes that came show one (an
// unmasked frame, reserved bits or opcodes, a control frame that is
// fragmented or longer than 125 bytes, a data frame longer than
// maxPayload).
std::variant<std::monostate, FrameHead, FrameFault> ReadFrameHead(std::span<const uint8_t> bytes,
                                                                  uint64_t maxPayload);

// A whole frame from the server (never masked, never fragmented).
std::vector<uint8_t> MakeFrame(Opcode opcode, std::span<const uint8_t> payload);
// A close frame's payload: the code, then the reason (cut to fit 125 bytes).
std::vector<uint8_t> ClosePayload(uint16_t code, const std::string& reason);

}  // namespace websocket
