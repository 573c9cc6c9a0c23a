#include "IniText.h"

#include <cstdio>

namespace {

bool IsControlByte(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
}

std::string_view Trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t");
  return line.substr(first, last - first + 1);
}

// Whether a line (without its line break) keeps its meaning through the
// INI reader and writer.
bool IsIniLine(std::string_view line) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text.front() == ';' || text.front() == '#') return true;
  // The name ends at the first ']': anything after it would be lost.
  if (text.front() == '[') return text.find(']') == text.size() - 1;
  const auto equals = text.find('=');
  return equals != std::string_view::npos && !Trimmed(text.substr(0, equals)).empty();
}

}  // namespace

std::optional<std::string> IniTextProblem(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (IsControlByte(c)) {
      char words[64];
      std::snprintf(words, sizeof words, "byte 0x%02X at offset %zu", c, i);
      return words;
    }
  }
  std::string_view rest = bytes;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const auto end = rest.find_first_of("\r\n");
    if (!IsIniLine(rest.substr(0, end))) {
      return "line " + std::to_string(number) + " is no section, key=value line or comment";
    }
    if (end == std::string_view::npos) break;
    // "\r\n" is one line break; a lone "\r" or "\n" is one too.
    const std::size_t breakSize = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest.remove_prefix(end + breakSize);
  }
  return std::nullopt;
}

std::string ReadableIniText(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    if (c == '\0') c = '\n';
  }
  return text;
}
