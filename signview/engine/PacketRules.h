#pragma once
// How the sign reads a packet: the bytes it keeps, which payloads are
// commands, the status line each one logs, how each masks its argument
// bytes, and the text that any other payload becomes. The packet
// interpreter works by these rules and the packet explainer reads packets
// by them, so the two cannot drift apart. Pure functions.
#include <cstddef>
#include <cstdint>

#include "DeviceParameters.h"

namespace packets {

// Positions in a packet: start byte, address, then the payload. A command
// payload is '$', its letter, then its argument bytes.
inline constexpr std::size_t kPayloadAt = 2;
inline constexpr std::size_t kLetterAt = 3;
inline constexpr std::size_t kArgumentsAt = 4;

// Bytes of a packet that the sign interprets; the rest is dropped.
inline constexpr std::size_t kKeptBytes = 1024;

// The text that a packet which is no command makes current: its bytes 2 to
// 1023 (the payload, the end byte and whatever follows) become text bytes
// 0 to 1021; text bytes 1022 and 1023 stay zero.
void TextOfPacket(const uint8_t (&packet)[kKeptBytes], uint8_t (&text)[kKeptBytes]);

// The status line of every payload that is no command.
inline constexpr const char* kWriteDataStatus = "Write Data";

struct CommandRule {
  uint8_t letter;      // the byte after '$'
  const char* status;  // the log line it writes
  // Argument bytes it reads at fixed places from kArgumentsAt on; -1 for
  // "$Z" (a variable number, then a value up to the end byte) and "$S"
  // (any bytes, none looked at).
  int argumentBytes;
};

// clang-format off
inline constexpr CommandRule kCommands[] = {
    {'0', "Display Clear - $0", 0},
    {'A', "Display Parameters - $A", 1},
    {'B', "Brightness Parameters - $B", 2},
    {'G', "Flashing Parameters - $G", 2},
    {'R', "Reset Command - sets default value - $R", 0},
    {'S', "Sets Date and Time - $S", -1},
    {'Z', "Write Variable - $Z", -1},
};
// clang-format on

// The command of a packet whose first bytes are packet[0 .. size): the rule
// for byte 3 when byte 2 is '$' and byte 3 is a command letter (compared
// exactly: lower-case letters are no commands), otherwise nullptr (the
// packet is a text). Bytes past size count as 0x00.
const CommandRule* CommandOf(const uint8_t* packet, std::size_t size);

// "$B": brightness status and count from bytes 4 and 5.
constexpr int32_t BrightnessStatusOf(uint8_t a4) { return a4 & 1; }
constexpr int32_t BrightnessCountOf(uint8_t a5) { return a5 & 0x7F; }

// "$G": period and percentage (7 bits each) from bytes 4 and 5, and the
// flash lengths in ticks they give. A percentage above 100 makes the on
// time longer than the period, and the off time wraps modulo 256.
constexpr int32_t FlashPeriodOf(uint8_t a4) { return a4 & 0x7F; }
constexpr int32_t FlashPercentOf(uint8_t a5) { return a5 & 0x7F; }
struct FlashLengths {
  int32_t on;
  int32_t off;
};
constexpr FlashLengths FlashLengthsOf(uint8_t a4, uint8_t a5) {
  const int32_t period = FlashPeriodOf(a4), percent = FlashPercentOf(a5);
  const int32_t on = period * percent / 100;
  return {on, (period - on) & 0xFF};
}

// "$Z": the variable number from byte 4 (its low four bits); only variables
// 0 to 9 exist, and a command for another number changes nothing.
inline constexpr int kVariableCount = 10;
constexpr int VariableNumberOf(uint8_t a4) { return a4 & 0x0F; }
// A variable keeps at most this many value bytes.
inline constexpr std::size_t kMostValueBytes = 15;
// The value bytes of "$Z" from value[0] on: up to, not including, the first
// 0x03, at most kMostValueBytes, at most available.
std::size_t ValueLength(const uint8_t* value, std::size_t available);

// "$R": every parameter back to its default.
constexpr DeviceParameters DefaultParameters() { return DeviceParameters{}; }

}  // namespace packets
