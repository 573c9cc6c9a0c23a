#include "ExplainProgram.h"

#include <cctype>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>

#include "ExplainFormat.h"
#include "OfflineSign.h"
#include "Packet.h"
#include "ProgramFolders.h"

namespace explain {

namespace {

const char* const kUsage =
    "Usage: signview --explain [--columns C --lines L --rows R --color on|off] [HEX...]\n"
    "Explains packets as the sign takes them, without opening a port or a window: the\n"
    "log lines the sign writes for each, the mistakes it forgives (\"  ! code: ...\")\n"
    "and the pieces it reads. Each HEX argument is one packet (\"02 FF 41 42 03\");\n"
    "without any, each line of standard input is one. Display type: 96 x 10 x 1,\n"
    "colour off, unless given.\n"
    "Exit code: 0 no warnings, 4 warnings, 2 bad usage, 1 no font file.";

struct Options {
  SignGeometry sign;
  std::vector<std::string> packets;
  bool help = false;
};

std::optional<int> Number(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Parses arguments into options; returns why it could not.
std::optional<std::string> Parse(const std::vector<std::string>& arguments, Options& o) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    if (name == "--explain") continue;
    if (name == "-h" || name == "--help") {
      o.help = true;
      continue;
    }
    if (name.rfind("--", 0) != 0) {
      o.packets.push_back(name);
      continue;
    }
    std::string value;
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    } else if (name == "--columns" || name == "--lines" || name == "--rows" || name == "--color") {
      if (i + 1 == arguments.size()) return "missing value after " + name;
      value = arguments[++i];
    } else {
      return "unknown option " + name;
    }
    const std::optional<int> n = Number(value);
    if (name == "--columns") {
      if (!n || (*n != 96 && *n != 120 && *n != 128 && *n != 144 && *n != 192 && *n != 240))
        return "--columns '" + value + "' is not 96, 120, 128, 144, 192 or 240";
      o.sign.columns = *n;
    } else if (name == "--lines") {
      if (!n || (*n != 10 && *n != 16 && *n != 20))
        return "--lines '" + value + "' is not 10, 16 or 20";
      o.sign.lines = *n;
    } else if (name == "--rows") {
      if (!n || *n < 1 || *n > 4) return "--rows '" + value + "' is not 1 to 4";
      o.sign.rows = *n;
    } else if (name == "--color") {
      std::string lower;
      for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "on" || lower == "1" || lower == "yes")
        o.sign.color = true;
      else if (lower == "off" || lower == "0" || lower == "no")
        o.sign.color = false;
      else
        return "--color '" + value + "' is not on or off";
    } else {
      return "unknown option " + name;
    }
  }
  return std::nullopt;
}

void Print(std::ostream& out, std::span<const uint8_t> packet, const OfflineSign::Result& r) {
  out << HexDump(packet) << '\n';
  for (const std::string& line : r.statusLines) out << line << '\n';
  for (const std::string& line : WarningLines(r.explanation)) out << line << '\n';
  for (const std::string& line : PieceLines(r.explanation)) out << line << '\n';
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexPacket(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::size_t i = 0;
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto separator = [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ':' || c == '-';
  };
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    // One token: digits up to the next separator.
    std::size_t end = i;
    while (end < text.size() && !separator(text[end])) ++end;
    std::string_view token(text.data() + i, end - i);
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
      token.remove_prefix(2);
    if (token.size() > 1 && (token.back() == 'H' || token.back() == 'h')) token.remove_suffix(1);
    if (token.empty() || token.size() % 2 != 0) return std::nullopt;
    for (std::size_t k = 0; k < token.size(); k += 2) {
      const int high = hexValue(token[k]), low = hexValue(token[k + 1]);
      if (high < 0 || low < 0) return std::nullopt;
      bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    i = end;
  }
  return bytes;
}

bool IsExplainCommand(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--explain") == 0) return true;
  return false;
}

int RunExplainProgram(const std::vector<std::string>& arguments, std::istream& in,
                      std::ostream& out, std::ostream& err) {
  Options o;
  if (auto why = Parse(arguments, o)) {
    err << "signview: " << *why << "\nTry 'signview --explain --help'.\n";
    return kBadUsage;
  }
  if (o.help) {
    out << kUsage << '\n';
    return kNoWarnings;
  }

  // Every packet is read before any is explained, so bad usage shows
  // before any output.
  std::vector<std::vector<uint8_t>> packets;
  auto add = [&](const std::string& text, const std::string& where) {
    auto bytes = ParseHexPacket(text);
    if (!bytes) {
      err << "signview: " << where << " '" << text << "' is not a packet in hex\n";
      return false;
    }
    packets.push_back(std::move(*bytes));
    return true;
  };
  if (!o.packets.empty()) {
    for (const std::string& text : o.packets)
      if (!add(text, "argument")) return kBadUsage;
  } else {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      const auto first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#') continue;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!add(line, "line " + std::to_string(number))) return kBadUsage;
    }
  }

  OfflineSign sign(o.sign, ProgramFontDirectories());
  if (auto why = sign.Start()) {
    err << "signview: " << *why << '\n';
    return kCannotRun;
  }
  bool warned = false;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (i > 0) out << '\n';
    const OfflineSign::Result r = sign.Explain(packets[i]);
    warned = warned || r.explanation.HasWarnings();
    Print(out, packets[i], r);
  }
  out.flush();
  return warned ? kWarnings : kNoWarnings;
}

int ExplainMain(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunExplainProgram(arguments, std::cin, std::cout, std::cerr);
}

}  // namespace explain
