#pragma once
// signview --explain: explains packets without opening a port or a window.
//
//   signview --explain [--columns C --lines L --rows R --color on|off] [HEX...]
//
// Each HEX argument is one packet ("02 FF 41 42 03", "02FF414203" or the
// log's "02H,FFH,41H,42H,03H,"); without any, every line of standard input
// is one (blank lines and lines starting with '#' are skipped). Packets go
// through one real engine on that display type (default 96 × 10 × 1,
// colour off) with the shipped font files, one tick each, in order. For
// every packet it prints the log's dump line, the status lines the sign
// logs, the warnings ("  ! code: message") and the pieces (indented).
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace explain {

// Exit codes.
inline constexpr int kNoWarnings = 0;
inline constexpr int kCannotRun = 1;  // no font file for the display type
inline constexpr int kBadUsage = 2;
inline constexpr int kWarnings = 4;  // at least one packet has a warning

// True when the command line asks for --explain.
bool IsExplainCommand(int argc, char* argv[]);

// Runs --explain with arguments (the program name not among them).
int RunExplainProgram(const std::vector<std::string>& arguments, std::istream& in,
                      std::ostream& out, std::ostream& err);

// RunExplainProgram on the process's command line and standard streams.
int ExplainMain(int argc, char* argv[]);

// The bytes of one packet written in hex: pairs of hexadecimal digits,
// optionally separated by blanks, commas, colons or dashes, each pair
// optionally with a "0x" before or an "H" after it. Nothing when text is
// no such packet.
std::optional<std::vector<uint8_t>> ParseHexPacket(const std::string& text);

}  // namespace explain
