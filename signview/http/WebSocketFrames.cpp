/*
 * Reads the head of a client's WebSocket frame and builds the server's own frames and close
 * payloads. ReadFrameHead returns nothing until enough bytes have come, a fault as soon as the
 * first bytes break a rule, and otherwise the head with its mask and size; the caller then unmasks
 * the payload that follows. MakeFrame writes one final, unmasked frame, and ClosePayload packs a
 * code and reason for a close frame.
 */
#include "WebSocketFrames.h"

#include <algorithm>

namespace websocket {

std::variant<std::monostate, FrameHead, FrameFault> ReadFrameHead(std::span<const uint8_t> bytes,
                                                                  uint64_t maxPayload) {
  // Fewer than two bytes cannot show even the first checks, so wait for more.
  if (bytes.size() < 2) return std::monostate{};
  FrameHead head;
  head.fin = (bytes[0] & 0x80) != 0;
  head.opcode = bytes[0] & 0x0F;
  const bool masked = (bytes[1] & 0x80) != 0;
  const uint8_t length7 = bytes[1] & 0x7F;
  if ((bytes[0] & 0x70) != 0) return FrameFault{kProtocolError, "reserved bits set"};
  if (!masked) return FrameFault{kProtocolError, "a client's frames are masked"};
  const bool control = (head.opcode & 0x8) != 0;
  switch (head.opcode) {
    case kContinuation:
    case kText:
    case kBinary:
    case kClose:
    case kPing:
    case kPong: break;
    default: return FrameFault{kProtocolError, "unknown opcode"};
  }
  if (control && !head.fin) return FrameFault{kProtocolError, "a fragmented control frame"};
  if (control && length7 > 125) return FrameFault{kProtocolError, "a control frame over 125 bytes"};
  // A 7-bit length of 126 means a 2-byte length follows, and 127 means an 8-byte one, both
  // big-endian. For example, 126 followed by 0x01 0x00 gives 256.
  const std::size_t extra = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
  if (bytes.size() < 2 + extra) return std::monostate{};
  uint64_t length = length7;
  if (extra > 0) {
    length = 0;
    for (std::size_t i = 0; i < extra; ++i) length = (length << 8) | bytes[2 + i];
  }
  // The length is checked before the mask arrives, so an oversized frame is refused early.
  if (length > maxPayload)
    return FrameFault{kTooBig, "frames over " + std::to_string(maxPayload) + " bytes are refused"};
  head.length = length;
  // The 4 is the mask. A 126 length gives a head of 2 + 2 + 4 = 8 bytes.
  head.size = 2 + extra + 4;
  if (bytes.size() < head.size) return std::monostate{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(2 + extra), 4, head.mask);
  return head;
}

std::vector<uint8_t> MakeFrame(Opcode opcode, std::span<const uint8_t> payload) {
  std::vector<uint8_t> frame;
  frame.reserve(payload.size() + 10);
  frame.push_back(static_cast<uint8_t>(0x80 | opcode));
  const uint64_t n = payload.size();
  // For example, a 300-byte payload is written as 126, 0x01, 0x2C.
  if (n < 126) {
    frame.push_back(static_cast<uint8_t>(n));
  } else if (n <= 0xFFFF) {
    frame.push_back(126);
    frame.push_back(static_cast<uint8_t>(n >> 8));
    frame.push_back(static_cast<uint8_t>(n));
  } else {
    frame.push_back(127);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<uint8_t>(n >> shift));
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

std::vector<uint8_t> ClosePayload(uint16_t code, const std::string& reason) {
  // 123 leaves room for the 2-byte code within a control frame's 125 bytes.
  const std::size_t kept = std::min<std::size_t>(reason.size(), 123);
  std::vector<uint8_t> payload(2 + kept);
  payload[0] = static_cast<uint8_t>(code >> 8);
  payload[1] = static_cast<uint8_t>(code);
  std::copy_n(reason.begin(), kept, payload.begin() + 2);
  return payload;
}

}  // namespace websocket
