#pragma once
// The command line of signview --render: what to render, how, and where.
//
//   signview --render OUT [--columns N] [--lines N] [--rows N] [--color on|off]
//            [--settings FILE] [--clock "YYYY-MM-DD HH:MM:SS"]
//            [--text TEXT]… [--hex HEX]… | [--packets FILE [--sign NAME]]
//            [--seconds S] [--scale N] [--phase a|b] [--quiet] [--expect GOLDEN]
//            [--shown FILE.json]
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "DisplayTypeOptions.h"
#include "EnginePlatform.h"

enum class RenderFormat { Png, Gif };

// The display type (--columns, --lines, --rows, --color) and the rest.
struct RenderOptions : DisplayTypeOptions {
  std::string out;
  RenderFormat format = RenderFormat::Png;
  std::string settings;                // empty: the usual settings file
  std::optional<LocalDateTime> clock;  // empty: the computer's time now
  // Packets from --text and --hex, in the order given, each a whole packet.
  std::vector<std::vector<uint8_t>> packets;
  std::string packetsFile;       // --packets, a recording
  std::string sign;              // --sign: only this sign's packets of a wall's recording
  std::optional<int64_t> ticks;  // --seconds in ticks of 100 ms (at least 1)
  int scale = 1;
  std::optional<bool> phaseA;  // --phase (PNG only)
  bool quiet = false;          // --quiet: no line on the display type
  std::string expect;          // --expect: the golden file OUT must equal
  std::string shown;           // --shown: where what the rows show goes, as JSON
};

// An end without rendering: --help (code 0, text for standard output) or a
// refusal (code 2, text for standard error).
struct RenderExit {
  int code = 0;
  std::string text;
};

// Reads arguments (without the program's name). Options take their value
// as the next argument or after "=". Texts are UTF-8 and are sent in the
// sign's code page, Windows-1250.
std::variant<RenderOptions, RenderExit> ParseRenderOptions(const std::vector<std::string>& args);

// Whether a command line asks for a render: one of its arguments is
// "--render" or starts with "--render=".
bool IsRenderCommand(const std::vector<std::string>& args);

// The help text of signview --render.
std::string RenderHelp();

// Limits of the options.
inline constexpr int kMaxRenderScale = 8;
inline constexpr double kMaxRenderSeconds = 3600;
