#include "ExplainProgram.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>
#include <variant>

#include "BoundedLine.h"
#include "CodePage1250.h"
#include "Excerpt.h"
#include "ExplainFormat.h"
#include "ExplainJson.h"
#include "ExplainOptions.h"
#include "Packet.h"
#include "ProgramFolders.h"
#include "ShownLayout.h"
#include "Tsiml.h"
#include "Utf8.h"
#include "explain/ExplainingSign.h"

namespace explain {

namespace {

// Bounds of the input: a packet of at most the bytes the sign's intake
// takes in one receive, written with at most 8 characters a byte
// ("0x41H, "); reading stops after kMostBadLines lines that are no packet.
constexpr std::size_t kMostPacketBytes = 2048;
constexpr std::size_t kMostLineCharacters = 8 * kMostPacketBytes;
constexpr std::size_t kMostBadLines = 100;

void Print(std::ostream& out, std::span<const uint8_t> packet, const ExplainingSign::Result& r) {
  out << HexDump(packet) << '\n';
  for (const std::string& line : r.statusLines) out << line << '\n';
  for (const std::string& line : WarningLines(r.explanation)) out << line << '\n';
  for (const std::string& line : PieceLines(r.explanation)) out << line << '\n';
}

// The bytes of text written in hex (see ParseHexPacket), or nothing with
// the first fault in why: a character that is no hex digit (named) or a
// group of an odd number of digits.
std::optional<std::vector<uint8_t>> ScanHex(const std::string& text, std::string* why) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  auto separator = [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ':' || c == '-';
  };
  auto fail = [why](std::string reason) -> std::optional<std::vector<uint8_t>> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  std::vector<uint8_t> bytes;
  std::size_t i = 0;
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
    for (std::size_t k = 0; k < token.size(); ++k) {
      if (hexValue(token[k]) >= 0) continue;
      // The character as a whole UTF-8 sequence, when it is one.
      std::size_t length = 1;
      while (k + length < token.size() && length < 4 &&
             (static_cast<unsigned char>(token[k + length]) & 0xC0) == 0x80)
        ++length;
      const auto character = DecodeUtf8(token.substr(k, length));
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(token[k]));
      return fail("the character " +
                  (character && character->size() == 1 ? NameCharacter((*character)[0])
                                                       : std::string("byte ") + byte) +
                  " is no hex digit");
    }
    if (token.empty() || token.size() % 2 != 0)
      return fail("'" + Excerpt(token) + "' has an odd number of digits");
    for (std::size_t k = 0; k < token.size(); k += 2)
      bytes.push_back(static_cast<uint8_t>(hexValue(token[k]) * 16 + hexValue(token[k + 1])));
    i = end;
  }
  return bytes;
}

// A packet written in hex, or why the text is none (quoting at most a
// part of it).
using PacketText = std::variant<std::vector<uint8_t>, std::string>;

PacketText ReadPacket(const std::string& text) {
  std::string why;
  auto bytes = ScanHex(text, &why);
  const std::string quoted = "'" + Excerpt(text) + "'";
  if (!bytes) return quoted + " is not a packet in hex: " + why;
  if (bytes->empty()) return quoted + " holds no byte";
  if (bytes->size() > kMostPacketBytes)
    return quoted + " holds " + std::to_string(bytes->size()) + " bytes, more than the " +
           std::to_string(kMostPacketBytes) + " the sign takes in one receive";
  return std::move(*bytes);
}

// One line: the packet as /packets.json lists it (number: its place in the
// input), and what the sign shows after it when it was a text.
void PrintJson(std::ostream& out, std::span<const uint8_t> packet, const ExplainingSign::Result& r,
               std::size_t number, ExplainingSign& sign, const SignGeometry& geometry) {
  std::string json = PacketJson(r.explanation, packet, {number, "", ""});
  json.pop_back();  // the closing brace
  json += ",\"shown\":";
  if (r.report && r.report->text) {
    const Tsiml& e = sign.Engine();
    json += ShownJson(ShownLayoutOfReport(*r.report, std::span(e.TextBuffer)), geometry);
  } else {
    json += "null";
  }
  out << json << "}\n";
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexPacket(const std::string& text) {
  return ScanHex(text, nullptr);
}

bool IsExplainCommand(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--explain") == 0) return true;
  return false;
}

int RunExplainProgram(const std::vector<std::string>& arguments, std::istream& in,
                      std::ostream& out, std::ostream& err) {
  auto read = ReadExplainOptions(arguments);
  if (const auto* why = std::get_if<std::string>(&read)) {
    err << "signview: " << *why << "\nTry 'signview --explain --help'.\n";
    return kBadUsage;
  }
  const ExplainOptions& o = std::get<ExplainOptions>(read);
  if (o.help) {
    out << ExplainHelp() << '\n';
    return kNoWarnings;
  }

  ExplainingSign sign(o.sign, ProgramFontDirectories());
  bool warned = false;
  std::size_t explained = 0;
  auto explain = [&](const std::vector<uint8_t>& packet) {
    const ExplainingSign::Result r = sign.Explain(packet);
    warned = warned || r.explanation.HasWarnings();
    ++explained;
    if (o.json) {
      PrintJson(out, packet, r, explained, sign, o.sign);
      return;
    }
    if (explained > 1) out << '\n';
    Print(out, packet, r);
  };
  auto started = [&] {
    if (auto why = sign.Start()) {
      err << "signview: " << *why << '\n';
      return false;
    }
    return true;
  };

  if (!o.packets.empty()) {
    // Every argument is read before any is explained, so bad usage shows
    // before any output.
    std::vector<std::vector<uint8_t>> packets;
    for (const std::string& text : o.packets) {
      auto bytes = ReadPacket(text);
      if (const auto* why = std::get_if<std::string>(&bytes)) {
        err << "signview: argument " << *why << "\nTry 'signview --explain --help'.\n";
        return kBadUsage;
      }
      packets.push_back(std::move(std::get<std::vector<uint8_t>>(bytes)));
    }
    if (!started()) return kCannotRun;
    for (const auto& packet : packets) explain(packet);
    out.flush();
    return warned ? kWarnings : kNoWarnings;
  }

  // Lines of input are explained as they come, each read with a bound, so
  // an input of any size takes the memory of one line; a line that is no
  // packet is named and skipped.
  if (!started()) return kCannotRun;
  BoundedLine line;
  std::size_t number = 0, bad = 0;
  while (bad < kMostBadLines && ReadBoundedLine(in, kMostLineCharacters, line)) {
    ++number;
    std::string& text = line.text;
    if (!line.tooLong) {
      if (!text.empty() && text.back() == '\r') text.pop_back();
      const auto first = text.find_first_not_of(" \t");
      if (first == std::string::npos || text[first] == '#') continue;
    }
    auto bytes = line.tooLong ? PacketText{"is longer than " + std::to_string(kMostLineCharacters) +
                                           " characters, more than a packet of " +
                                           std::to_string(kMostPacketBytes) + " bytes needs"}
                              : ReadPacket(text);
    if (const auto* why = std::get_if<std::string>(&bytes)) {
      out.flush();
      err << "signview: line " << number << (line.tooLong ? " " : ": ") << *why << "; skipped\n";
      ++bad;
      continue;
    }
    explain(std::get<std::vector<uint8_t>>(bytes));
  }
  out.flush();
  if (bad >= kMostBadLines)
    err << "signview: stopped reading at line " << number << " after " << bad
        << " lines that are no packet\n";
  if (bad > 0) return kBadUsage;
  return warned ? kWarnings : kNoWarnings;
}

int ExplainMain(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return RunExplainProgram(arguments, std::cin, std::cout, std::cerr);
}

}  // namespace explain
