#include "HelpLayout.h"

#include <algorithm>
#include <optional>

namespace {

constexpr std::size_t kLineWidth = 79;
constexpr std::size_t kWidestNames = 50;
const std::string kIndent = "  ";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A byte that continues a UTF-8 sequence: it adds no character to a line.
bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One entry's lines; width: the names' column.
std::string EntryLines(const HelpEntry& entry, std::size_t width) {
  const std::string& description = entry.description;
  std::size_t nameAt = 0;
  auto nextNames = [&] {
    std::string part = entry.names.substr(std::min(nameAt, entry.names.size()), width);
    nameAt += part.size();
    return part;
  };
  const std::size_t most = kLineWidth - (kIndent.size() + width + 1);
  std::string text;
  std::size_t lineStart = 0, x = 0;
  std::size_t lastBlank = std::string::npos;
  const std::size_t length = description.size();
  for (std::size_t i = 0; i < length; ++i) {
    const char c = description[i];
    // The first character of a line the description goes on over is not
    // counted: those lines may reach column 80, as signview's help has
    // always been laid out.
    if (!Continues(c) && !(i == lineStart && lineStart > 0)) ++x;
    if (IsBlank(c)) lastBlank = i;
    std::size_t end = i + 1;  // the end of the character at i
    while (end < length && Continues(description[end])) ++end;
    std::optional<std::size_t> breakAt, nextStart;
    if (x > most && lastBlank != std::string::npos) {
      breakAt = lastBlank;
      nextStart = lastBlank + 1;
    } else if ((x > most - 1 && lastBlank == std::string::npos) || end == length) {
      breakAt = end;
      nextStart = end;
    } else if (c == '\n') {
      breakAt = i;
      nextStart = i + 1;
    }
    if (!breakAt) continue;
    std::string names = nextNames();
    names.resize(std::max(names.size(), width), ' ');
    text += kIndent + names + ' ' + description.substr(lineStart, *breakAt - lineStart) + '\n';
    x = 0;
    lastBlank = std::string::npos;
    lineStart = *nextStart;
    if (lineStart < length && IsBlank(description[lineStart]))
      ++lineStart;      // no line starts with a blank
    i = lineStart - 1;  // the loop's step comes to lineStart, which is read
  }
  while (nameAt < entry.names.size()) text += kIndent + nextNames() + '\n';
  return text;
}

}  // namespace

std::string HelpLayout(const std::vector<HelpEntry>& entries) {
  std::size_t longest = 0;
  for (const HelpEntry& e : entries) longest = std::max(longest, e.names.size());
  const std::size_t width = std::min(kWidestNames, longest + 1);
  std::string text;
  for (const HelpEntry& e : entries) text += EntryLines(e, width);
  return text;
}
