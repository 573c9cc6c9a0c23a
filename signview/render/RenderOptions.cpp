/*
 * Parses the --render arguments into RenderOptions, or into a RenderExit for help or a refusal.
 * Help is checked first, then the file that must follow --render. The options are then registered
 * with OptionReader and read, and each value is checked in turn; the first failure returns a
 * refusal with code 2. Each --text is decoded from UTF-8, encoded in Windows-1250 and framed with
 * BuildPacket, while each --hex is taken as a whole packet. Rules that join several options are
 * checked last, once every value has passed: the format from OUT's ending, a matching --expect,
 * --phase only for a PNG, and --packets against --text, --hex and --sign.
 */
#include "RenderOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "CivilTime.h"
#include "CodePage1250.h"
#include "Excerpt.h"
#include "IntegerText.h"
#include "OptionReader.h"
#include "OptionValues.h"
#include "Packet.h"
#include "PacketMailbox.h"
#include "SignGeometry.h"
#include "Utf8.h"

namespace {

// The packet's start, address and end byte around a text's payload.
constexpr std::size_t kFraming = 3;

// The char is cast to unsigned char before tolower, because a negative char value there is
// undefined behaviour.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Reads pairs of hex digits, with spaces, colons or tabs allowed only between pairs. "02 FF:41"
// gives {0x02, 0xFF, 0x41}; "0 2" is refused because the separator splits a byte. An odd number of
// digits and a text with no digits are also refused.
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
      // The first digit of a pair is the high half: '4' then '1' gives 4 << 4 | 1 = 0x41.
      bytes.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

// The text has no final newline; RunRenderCommand adds one when it prints the refusal.
RenderExit Refuse(const std::string& why) {
  return {2, "signview: " + why + "\nTry 'signview --render --help'."};
}

// An option and its value as a message quotes them: the value cut short.
std::string Quoted(const std::string& name, const std::string& value) {
  return "--" + name + " '" + Excerpt(value) + "'";
}

}  // namespace

// Looks at every argument, not only the first, so --render may stand anywhere on the line.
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
  --columns N        LED columns: )" +
         SizesText(kColumnItems) + R"(
  --lines N          LED lines per row: )" +
         SizesText(kLineItems) + R"(
  --rows N           sign rows: )" +
         SizesText(kRowItems) + R"(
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
  // Help wins wherever it stands, also right after --render ("signview
  // --render --help"); a text "--help" is given as --text=--help.
  for (const std::string& arg : args)
    if (arg == "-h" || arg == "--help") return RenderExit{0, RenderHelp()};
  // The file comes right after --render: an option there means it is
  // missing ("--render --text hi"). A file named like an option is given
  // as --render=--name.png.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--render" && args[i + 1].rfind("--", 0) == 0)
      return Refuse(
          "--render needs the file to write right after it (--render OUT.png or "
          "--render OUT.gif)");

  // The names and value forms are those RenderHelp lists.
  OptionReader reader;
  // Each call registers an option and returns its Id; nothing is read until reader.Read below.
  const auto render = reader.Value("--render", "OUT", "");
  const DisplayTypeIds display = AddDisplayTypeOptions(reader);
  const auto settings = reader.Value("--settings", "FILE", "");
  const auto clock = reader.Value("--clock", "YYYY-MM-DD HH:MM:SS", "");
  const auto text = reader.Value("--text", "TEXT", "", OptionReader::Repeat::Keep);
  const auto hex = reader.Value("--hex", "HEX", "", OptionReader::Repeat::Keep);
  const auto packets = reader.Value("--packets", "FILE", "");
  const auto sign = reader.Value("--sign", "NAME", "");
  const auto seconds = reader.Value("--seconds", "S", "");
  const auto scale = reader.Value("--scale", "N", "");
  const auto phase = reader.Value("--phase", "a|b", "");
  const auto quiet = reader.Flag("--quiet", "");
  const auto expect = reader.Value("--expect", "GOLDEN", "");
  const auto shown = reader.Value("--shown", "FILE.json", "");
  // Only the first fault is reported, naming the argument as it was typed.
  if (const auto fault = reader.Read(args)) {
    const std::string& arg = fault->arguments.front();
    switch (fault->kind) {
      case OptionFault::Kind::Unknown: return Refuse("unknown option '" + Excerpt(arg) + "'");
      case OptionFault::Kind::MissingValue: return Refuse(arg + " needs a value");
      case OptionFault::Kind::TakesNoValue: return Refuse(arg + " takes no value");
    }
  }
  // OUT reaches the parser only as --render's value, so any bare argument is refused.
  if (!reader.Positionals().empty())
    return Refuse("unexpected argument '" + Excerpt(reader.Positionals().front()) + "'");
  // given is the option's value, or nothing when the option was not given.
  const auto given = [&](OptionReader::Id option) { return reader.LastValue(option); };
  const auto refuse = [&](OptionReader::Id option, const std::string& what) {
    return Refuse(NotA(reader.Name(option), *given(option), what));
  };

  RenderOptions o;
  o.quiet = reader.Given(quiet);
  // "--render=" is given but empty; it is refused below with the same message as no --render at
  // all.
  const bool haveOut = reader.Given(render);
  o.out = given(render).value_or("");
  auto displayType = ReadDisplayTypeOptions(reader, display);
  if (const auto* why = std::get_if<std::string>(&displayType)) return Refuse(*why);
  // Copies the display-type part of the result into the base of o.
  static_cast<DisplayTypeOptions&>(o) = std::get<DisplayTypeOptions>(displayType);
  if (given(scale)) {
    const std::optional<int32_t> number = ParseInteger(*given(scale));
    // Only decimal text passes: "0x4" or "$4" is refused even if ParseInteger reads a number from
    // it.
    const bool decimal = given(scale)->find_first_of("$xX") == std::string::npos;
    if (!number || !decimal || *number < 1 || *number > kMaxRenderScale)
      return refuse(scale, "1 to " + std::to_string(kMaxRenderScale));
    o.scale = *number;
  }
  o.settings = given(settings).value_or("");
  if (given(clock)) {
    o.clock = ParseLocalDateTime(*given(clock));
    if (!o.clock) return refuse(clock, "YYYY-MM-DD HH:MM:SS");
  }
  // Texts and hex packets in the order given, each a packet of its own.
  for (const auto& [option, value] : reader.ValuesInOrder()) {
    if (option == text) {
      const auto decoded = DecodeUtf8(value);
      if (!decoded) return Refuse(Quoted("text", value) + " is not UTF-8 text");
      const Cp1250Text encoded = EncodeCp1250(*decoded);
      // unencodableAt indexes the decoded characters from 0, so the message adds 1 to count from
      // 1.
      if (encoded.unencodableAt)
        return Refuse(Quoted("text", value) + ": the character " +
                      NameCharacter((*decoded)[*encoded.unencodableAt]) + " (character " +
                      std::to_string(*encoded.unencodableAt + 1) +
                      ") has no byte in the code page Windows-1250");
      // The text's bytes plus the 3 framing bytes must fit in PacketMailbox::kSize.
      if (encoded.bytes.size() > PacketMailbox::kSize - kFraming)
        return Refuse(Quoted("text", value) + " is longer than the " +
                      std::to_string(PacketMailbox::kSize - kFraming) +
                      " bytes a packet to the sign can carry");
      o.packets.push_back(BuildPacket(encoded.bytes));
    } else if (option == hex) {
      auto bytes = ParseHex(value);
      if (!bytes) return Refuse(Quoted("hex", value) + " is not pairs of hexadecimal digits");
      // The hex bytes are taken as the whole packet, framing included; BuildPacket is not applied.
      o.packets.push_back(std::move(*bytes));
    }
  }
  o.packetsFile = given(packets).value_or("");
  if (given(sign)) {
    // "--sign=" with nothing after it is refused rather than read as "every sign".
    if (given(sign)->empty()) return Refuse("--sign needs a sign's name");
    o.sign = *given(sign);
  }
  if (given(seconds)) {
    const std::string value = *given(seconds);
    double number = 0;
    // from_chars must consume the whole value, so "2s" or " 2" is refused, as are NaN and
    // infinities.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number) ||
        number <= 0 || number > kMaxRenderSeconds)
      return refuse(seconds, "a number of seconds above 0, at most 3600");
    // Seconds become 100 ms ticks, rounded: 2.5 gives 25 and 3600 gives 36000, while 0.04 rounds
    // to 0 and is raised to 1.
    o.ticks = std::max<int64_t>(1, std::llround(number * 10));
  }
  if (given(shown)) {
    if (given(shown)->empty()) return Refuse("--shown needs the file to write");
    o.shown = *given(shown);
  }
  if (given(expect)) {
    if (given(expect)->empty()) return Refuse("--expect needs the golden file");
    o.expect = *given(expect);
  }
  if (given(phase)) {
    // The phase is matched without regard to case, so "A" is accepted.
    const std::string v = Lower(*given(phase));
    if (v != "a" && v != "b") return refuse(phase, "a or b");
    o.phaseA = v == "a";
  }
  // Checked after the value checks, so a bad value is reported before a missing OUT.
  if (!haveOut || o.out.empty())
    return Refuse("--render needs the file to write (--render OUT.png or --render OUT.gif)");
  // The ending is matched without regard to case: "OUT.PNG" is a PNG.
  const std::string lower = Lower(o.out);
  if (EndsWith(lower, ".png")) {
    o.format = RenderFormat::Png;
  } else if (EndsWith(lower, ".gif")) {
    o.format = RenderFormat::Gif;
  } else {
    return Refuse("--render '" + o.out + "' must end in .png or .gif");
  }
  // --expect must end in the same extension as OUT, because a PNG is compared only with a PNG and
  // a GIF with a GIF.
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
