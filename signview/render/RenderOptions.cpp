#include "RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "CivilTime.h"
#include "CodePage1250.h"
#include "Excerpt.h"
#include "IntegerText.h"
#include "Packet.h"
#include "PacketMailbox.h"
#include "SignGeometry.h"
#include "Utf8.h"

namespace {

// The packet's start, address and end byte around a text's payload.
constexpr std::size_t kFraming = 3;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::optional<std::vector<uint8_t>> ParseHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  int high = -1;
  for (const char c : text) {
    if (c == ' ' || c == ':' || c == '\t') {
      if (high >= 0) return std::nullopt;  // separators only between bytes
      continue;
    }
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

RenderExit Refuse(const std::string& why) {
  return {2, "signview: " + why + "\nTry 'signview --render --help'."};
}

// An option and its value as a message quotes them: the value cut short.
std::string Quoted(const std::string& name, const std::string& value) {
  return "--" + name + " '" + Excerpt(value) + "'";
}

}  // namespace

bool IsRenderCommand(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a == "--render" || a.rfind("--render=", 0) == 0;
  });
}

std::string RenderHelp() {
  return R"(Usage: signview --render OUT [options]
Renders the sign into a picture file without a window, a port or real waiting:
the engine runs on a virtual clock (a tick every 100 ms, a moving-text step
every 25 ms), so the same options give the same file, byte for byte.

OUT ending in .png: the picture of the last tick. OUT ending in .gif: an
animation of every tick from the first packet on, each distinct picture with
its duration, looping for ever.

What the sign gets (packets arrive 100 ms apart, the first at the first tick):
  --text TEXT        a text packet (sent in Windows-1250); may be repeated
  --hex HEX          a whole packet as hexadecimal bytes ("02FF414203"); may
                     be repeated, in any order with --text
  --packets FILE     the packets of a recording, at their recorded times (a
                     gap of more than an hour between two packets is
                     shortened to an hour, with a line on standard error)
  --sign NAME        with --packets: only the packets of this sign of a wall's
                     recording (needed when the recording holds several)

The sign:
  --columns N        LED columns: 96, 120, 128, 144, 192 or 240
  --lines N          LED lines per row: 10, 16 or 20
  --rows N           sign rows: 1 to 4
  --color on|off     colour codes honoured
  --settings FILE    the settings file that gives the display type and the
                     parameters not given here (default: signview.INI beside
                     the program); it is only read. The display type used is
                     printed on standard error
  --clock "YYYY-MM-DD HH:MM:SS"
                     the sign's clock at the first tick (default: now); it
                     runs on with the virtual time

The picture:
  --seconds S        how long the sign runs from the tick that takes the last
                     packet (default for a PNG: that one tick; for a GIF: one
                     whole cycle of the flashing and the moving section)
  --scale N          enlarges the window's picture N times (1 to 8, default 1)
  --phase a|b        for a PNG: flash phase A (all lit) or B (flashing dark);
                     default: the phase the last tick showed
  --quiet            prints no line on the display type used

The check:
  --expect GOLDEN    holds OUT against GOLDEN (a PNG for a PNG, a GIF for a
                     GIF) pixel for pixel, a GIF frame by frame with each
                     frame's duration; when they differ, names how (the
                     first differing frame, how many LEDs differ and in
                     which rows, or the sizes) and marks the differing LEDs
                     in OUT.diff.png
  --shown FILE.json  writes what each row of the last tick shows as JSON, from
                     the engine's layout pass: runs of characters with their
                     ink, paper, flash, font and columns, bars, the time and
                     date, variables, the moving section, what was cut
  -h, --help         shows this help

Exit codes: 0 written (and equal to GOLDEN); 1 OUT could not be written, no
font file for the display type could be read (the message names the folders
searched), or OUT differs from GOLDEN; 2 bad usage or a recording that
cannot be read.
)";
}

std::variant<RenderOptions, RenderExit> ParseRenderOptions(const std::vector<std::string>& args) {
  static const std::map<std::string, bool> kTakesValue = {
      {"render", true},   {"columns", true}, {"lines", true}, {"rows", true}, {"color", true},
      {"settings", true}, {"clock", true},   {"text", true},  {"hex", true},  {"packets", true},
      {"seconds", true},  {"scale", true},   {"phase", true}, {"sign", true}, {"quiet", false},
      {"help", false},    {"expect", true},  {"shown", true},
  };
  // Help wins wherever it stands, also right after --render ("signview
  // --render --help"); a text "--help" is given as --text=--help.
  for (const std::string& arg : args)
    if (arg == "-h" || arg == "--help") return RenderExit{0, RenderHelp()};
  RenderOptions o;
  bool haveOut = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) return Refuse("unexpected argument '" + arg + "'");
    std::string name = arg.substr(2);
    std::optional<std::string> inline_;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inline_ = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto known = kTakesValue.find(name);
    if (known == kTakesValue.end()) return Refuse("unknown option '" + arg + "'");
    if (!known->second) {
      if (inline_) return Refuse("--" + name + " takes no value");
      if (name == "quiet") o.quiet = true;
      continue;
    }
    // The file comes right after --render: an option there means it is
    // missing ("--render --text hi"). A file named like an option is given
    // as --render=--name.png.
    if (name == "render" && !inline_ && i + 1 < args.size() && args[i + 1].rfind("--", 0) == 0)
      return Refuse(
          "--render needs the file to write right after it (--render OUT.png or "
          "--render OUT.gif)");
    std::string value;
    if (inline_) {
      value = *inline_;
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return Refuse("--" + name + " needs a value");
    }

    if (name == "render") {
      o.out = value;
      haveOut = true;
    } else if (name == "columns" || name == "lines" || name == "rows" || name == "scale") {
      // The sign's sizes are those it comes in; the scale is a range.
      struct Allowed {
        SizeItems sizes;
        int low, high;
      };
      static const std::map<std::string, Allowed> kAllowed = {
          {"columns", {kColumnItems, 0, 0}},
          {"lines", {kLineItems, 0, 0}},
          {"rows", {kRowItems, 0, 0}},
          {"scale", {{}, 1, kMaxRenderScale}},
      };
      const Allowed& a = kAllowed.at(name);
      const auto number = ParseInteger(value);
      const bool fits = number && value.find_first_of("$xX") == std::string::npos &&
                        (a.sizes.empty() ? *number >= a.low && *number <= a.high
                                         : IndexOfSize(a.sizes, *number).has_value());
      const std::string what = a.sizes.empty()
                                   ? std::to_string(a.low) + " to " + std::to_string(a.high)
                                   : SizesText(a.sizes);
      if (!fits) return Refuse(Quoted(name, value) + " is not " + what);
      if (name == "columns") o.columns = *number;
      if (name == "lines") o.lines = *number;
      if (name == "rows") o.rows = *number;
      if (name == "scale") o.scale = *number;
    } else if (name == "color") {
      const std::string v = Lower(value);
      if (v == "on" || v == "1" || v == "yes") {
        o.color = true;
      } else if (v == "off" || v == "0" || v == "no") {
        o.color = false;
      } else {
        return Refuse(Quoted(name, value) + " is not on or off");
      }
    } else if (name == "settings") {
      o.settings = value;
    } else if (name == "clock") {
      o.clock = ParseLocalDateTime(value);
      if (!o.clock) return Refuse(Quoted(name, value) + " is not YYYY-MM-DD HH:MM:SS");
    } else if (name == "text") {
      const auto text = DecodeUtf8(value);
      if (!text) return Refuse(Quoted(name, value) + " is not UTF-8 text");
      const Cp1250Text encoded = EncodeCp1250(*text);
      if (encoded.unencodableAt)
        return Refuse(Quoted(name, value) + ": the character " +
                      NameCharacter((*text)[*encoded.unencodableAt]) + " (character " +
                      std::to_string(*encoded.unencodableAt + 1) +
                      ") has no byte in the code page Windows-1250");
      if (encoded.bytes.size() > PacketMailbox::kSize - kFraming)
        return Refuse(Quoted(name, value) + " is longer than the " +
                      std::to_string(PacketMailbox::kSize - kFraming) +
                      " bytes a packet to the sign can carry");
      o.packets.push_back(BuildPacket(encoded.bytes));
    } else if (name == "hex") {
      auto bytes = ParseHex(value);
      if (!bytes) return Refuse(Quoted(name, value) + " is not pairs of hexadecimal digits");
      o.packets.push_back(std::move(*bytes));
    } else if (name == "packets") {
      o.packetsFile = value;
    } else if (name == "sign") {
      if (value.empty()) return Refuse("--sign needs a sign's name");
      o.sign = value;
    } else if (name == "seconds") {
      double seconds = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) ||
          seconds <= 0 || seconds > kMaxRenderSeconds)
        return Refuse(Quoted(name, value) + " is not a number of seconds above 0, at most 3600");
      o.ticks = std::max<int64_t>(1, std::llround(seconds * 10));
    } else if (name == "shown") {
      if (value.empty()) return Refuse("--shown needs the file to write");
      o.shown = value;
    } else if (name == "expect") {
      if (value.empty()) return Refuse("--expect needs the golden file");
      o.expect = value;
    } else if (name == "phase") {
      const std::string v = Lower(value);
      if (v != "a" && v != "b") return Refuse(Quoted(name, value) + " is not a or b");
      o.phaseA = v == "a";
    }
  }
  if (!haveOut || o.out.empty())
    return Refuse("--render needs the file to write (--render OUT.png or --render OUT.gif)");
  const std::string lower = Lower(o.out);
  if (EndsWith(lower, ".png")) {
    o.format = RenderFormat::Png;
  } else if (EndsWith(lower, ".gif")) {
    o.format = RenderFormat::Gif;
  } else {
    return Refuse("--render '" + o.out + "' must end in .png or .gif");
  }
  if (!o.expect.empty() &&
      !EndsWith(Lower(o.expect), o.format == RenderFormat::Png ? ".png" : ".gif"))
    return Refuse("--expect '" + o.expect + "' must be a " +
                  (o.format == RenderFormat::Png ? "PNG" : "GIF") + " file like OUT");
  if (o.phaseA && o.format == RenderFormat::Gif)
    return Refuse("--phase is for a PNG; a GIF shows the phases as they come");
  if (!o.packetsFile.empty() && !o.packets.empty())
    return Refuse("--packets cannot be mixed with --text or --hex");
  if (!o.sign.empty() && o.packetsFile.empty())
    return Refuse("--sign picks a sign's packets from a wall's recording; it needs --packets");
  return o;
}
