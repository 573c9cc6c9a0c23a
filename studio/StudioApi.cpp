// The C functions the studio page calls in its WebAssembly module: one sign
// at a time on virtual time, its window picture, the packet of a text and
// the explainer's JSON for it. Strings in and out are UTF-8; a returned
// pointer stays valid until the next call of the same function.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CivilTime.h"
#include "CodePage1250.h"
#include "ExplainProgram.h"
#include "Packet.h"
#include "PacketMailbox.h"
#include "PictureRender.h"
#include "SignGeometry.h"
#include "Utf8.h"
#include "render/VirtualSign.h"

namespace {

// Where the module keeps the font files (embedded by the build).
const char* const kFontFolder = "/fonts";
constexpr int kMostFlashTicks = 255;

// The sign on virtual time, stepped on the page's thread, and what its last
// tick showed.
std::unique_ptr<VirtualSign> sign;
EngineSnapshot last;
std::vector<uint8_t> packet;
std::string packetError;
std::vector<uint8_t> rgba;
int pictureWidth = 0, pictureHeight = 0;
std::string explained;

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

}  // namespace

extern "C" {

// The sizes a sign comes in, separated by blanks: which 0 columns, 1
// lines, 2 rows.
const char* studio_sizes(int which) {
  static std::string text;
  const SizeItems lists[] = {kColumnItems, kLineItems, kRowItems};
  text.clear();
  for (const std::string_view item : lists[std::clamp(which, 0, 2)]) {
    if (!text.empty()) text += ' ';
    text += item;
  }
  return text.c_str();
}

// The packet of a text as signsend and --render --text send it: Windows-1250
// inside start, address and end byte. Returns 0, or -1 with the reason in
// studio_packet_error().
int studio_packet(const char* utf8) {
  packet.clear();
  packetError.clear();
  const auto text = DecodeUtf8(utf8 ? utf8 : "");
  if (!text) {
    packetError = "the text is not UTF-8";
    return -1;
  }
  const Cp1250Text encoded = EncodeCp1250(*text);
  if (encoded.unencodableAt) {
    packetError = "the character " + NameCharacter((*text)[*encoded.unencodableAt]) +
                  " (character " + std::to_string(*encoded.unencodableAt + 1) +
                  ") has no byte in the code page Windows-1250";
    return -1;
  }
  if (encoded.bytes.size() + 3 > PacketMailbox::kSize) {
    packetError = "the text is longer than the " + std::to_string(PacketMailbox::kSize - 3) +
                  " bytes a packet to the sign can carry";
    return -1;
  }
  packet = BuildPacket(encoded.bytes);
  return 0;
}
const char* studio_packet_error() { return packetError.c_str(); }
const uint8_t* studio_packet_bytes() { return packet.data(); }
int studio_packet_length() { return static_cast<int>(packet.size()); }

// A new sign of that geometry showing the last packet made, taken by its
// first tick. clock: "YYYY-MM-DD HH:MM:SS", the sign's time at 0. Returns
// 0, or -1 when the geometry or the clock is none the sign knows.
int studio_start(int columns, int lines, int rows, int color, int flashOn, int flashOff,
                 const char* clock) {
  sign.reset();
  last = EngineSnapshot{};
  const auto start = ParseLocalDateTime(clock ? clock : "");
  if (!start || !IndexOfSize(kColumnItems, columns) || !IndexOfSize(kLineItems, lines) ||
      !IndexOfSize(kRowItems, rows))
    return -1;
  VirtualSignSetup setup;
  setup.choices = {std::to_string(columns), std::to_string(lines), std::to_string(rows),
                   color != 0};
  setup.parameters.FlashOn = std::clamp(flashOn, 0, kMostFlashTicks);
  setup.parameters.FlashOff = std::clamp(flashOff, 0, kMostFlashTicks);
  setup.clockStart = *start;
  setup.fontDirectories = {kFontFolder};
  sign = std::make_unique<VirtualSign>(setup, [](int64_t, const EngineSnapshot& s) { last = s; });
  sign->Deliver(0, packet);
  return 0;
}

// Runs the sign's ticks and column steps before ms of virtual time.
void studio_run_until(double ms) {
  if (sign) sign->RunUntil(static_cast<int64_t>(ms));
}

// The last tick's window picture as RGBA bytes at scale 1: phase 1 A, 0 B,
// -1 the phase the tick showed. Null before the first tick.
const uint8_t* studio_picture(int phase) {
  if (!sign || last.columns <= 0) return nullptr;
  const EngineSnapshot& s = last;
  const ClientPicture picture = RenderPicture(s, phase < 0 ? s.flashPhase == 1 : phase == 1);
  pictureWidth = picture.width;
  pictureHeight = picture.height;
  rgba.resize(picture.pixels.size() * 4);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t p = picture.pixels[i];
    rgba[4 * i] = static_cast<uint8_t>(p >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(p);
    rgba[4 * i + 3] = static_cast<uint8_t>(p >> 24);
  }
  return rgba.data();
}
int studio_picture_width() { return pictureWidth; }
int studio_picture_height() { return pictureHeight; }
// Whether the last tick changed what it shows, the phase it showed.
int studio_shown_changed() { return sign && last.shownChanged ? 1 : 0; }
// The number of ticks the sign has run.
double studio_ticks() { return sign ? static_cast<double>(last.tick) : 0; }
int studio_font_read() { return sign && sign->FontRead() ? 1 : 0; }

// signview --explain --json of the last packet made on that geometry: one
// JSON object (or, on a refusal, the message on standard error).
const char* studio_explain(int columns, int lines, int rows, int color) {
  std::istringstream in;
  std::ostringstream out, err;
  const std::vector<std::string> arguments{"--json",
                                           "--columns=" + std::to_string(columns),
                                           "--lines=" + std::to_string(lines),
                                           "--rows=" + std::to_string(rows),
                                           std::string("--color=") + (color ? "on" : "off"),
                                           Hex(packet)};
  explain::RunExplainProgram(arguments, in, out, err);
  explained = out.str().empty() ? err.str() : out.str();
  return explained.c_str();
}

}  // extern "C"
