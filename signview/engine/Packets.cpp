// The command side: taking a packet from the mailbox and carrying it out.
#include <cstring>
#include <string>

#include "PacketRules.h"
#include "Tsiml.h"

// TextOfPacket takes PacketCopy and TextBuffer as arrays of kKeptBytes, so these sizes must agree
// with the rules.
static_assert(packets::kKeptBytes == kTextSize, "PacketCopy holds the bytes the sign keeps");
static_assert(packets::kVariableCount == kVariableCount);

void Tsiml::TakePacket() {
  // Take copies all 1024 bytes of PacketCopy: the packet's first 1024 bytes.
  if (!platform_.Mailbox().Take(PacketCopy, &PacketTag)) return;
  // Both report flags start fresh for each packet; only NewText sets ReportText again, for a text
  // packet.
  ReportPending = true;
  ReportText = false;
  InterpretPacket();
  if (ClearMode == 76) {
    std::lock_guard lock(FrameLock);
    ClearFrames();
  }
}

void Tsiml::InterpretPacket() {
  // The status is logged before the packet is carried out, for commands and texts alike.
  const packets::CommandRule* rule = packets::CommandOf(PacketCopy, sizeof PacketCopy);
  StatusText = rule ? rule->status : packets::kWriteDataStatus;
  LogStatus();

  DeviceParameters& p = platform_.Parameters();
  const uint8_t a4 = PacketCopy[packets::kArgumentsAt], a5 = PacketCopy[packets::kArgumentsAt + 1];
  // A packet with no rule switches on 0, which matches no letter ('0' is the character) and so
  // becomes new text.
  switch (rule ? rule->letter : 0) {
    case '0': std::memset(TextBuffer, 0, sizeof TextBuffer); break;
    case 'A': p.Clear = a4; break;
    case 'B':
      p.JasStatus = packets::BrightnessStatusOf(a4);
      p.JasCount = packets::BrightnessCountOf(a5);
      break;
    // For example, a4 = 20 and a5 = 30 give on = 20 * 30 / 100 = 6 ticks and off = 14.
    case 'G': {
      const packets::FlashLengths flash = packets::FlashLengthsOf(a4, a5);
      p.FlashOn = flash.on;
      p.FlashOff = flash.off;
      break;
    }
    case 'R': p = packets::DefaultParameters(); break;
    case 'S': break;  // the clock is the computer's
    case 'Z': {
      const int n = packets::VariableNumberOf(a4);
      if (n >= kVariableCount) break;  // only variables 0-9 exist
      const uint8_t* value = PacketCopy + packets::kArgumentsAt + 1;
      // available is the bytes from value to the end of PacketCopy, so the scan stays inside it; a
      // value "12" then 0x03 gives count 2.
      const std::size_t count = packets::ValueLength(value, PacketCopy + kTextSize - value);
      // Zeroing first keeps no bytes of a longer earlier value.
      std::memset(Variables[n], 0, kVariableSize);
      std::memcpy(Variables[n], value, count);
      break;
    }
    default: NewText(); break;
  }
}

void Tsiml::NewText() {
  ReportText = true;
  StopMovingText();
  // A new text sets every variable back to spaces.
  std::memset(Variables, ' ', sizeof Variables);
  packets::TextOfPacket(PacketCopy, TextBuffer);
}

void Tsiml::ShowStartUpText() {
  std::memset(Variables, ' ', sizeof Variables);
  std::memset(PacketCopy, 0, sizeof PacketCopy);
  std::memset(TextBuffer, 0, sizeof TextBuffer);
  // For example, address 5 gives the text "#5".
  const std::string text = "#" + std::to_string(Address);
  std::memcpy(TextBuffer, text.data(), text.size());
}

void Tsiml::LogStatus() {
  // The lambda reads StatusText when it runs on the main thread.
  platform_.RunOnMain([this] { platform_.AppendLog(LogKind::kStatus, StatusText); });
}
