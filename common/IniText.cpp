#include "IniText.h"

#include <cstdio>
#include <set>
#include <vector>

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

// ASCII letters in lower case, as the INI reader compares names.
std::string Lowered(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Whether a line (without its line break) keeps its meaning through the
// INI reader and writer.
bool IsIniLine(std::string_view line) {
  const std::string_view text = Trimmed(line);
  if (text.empty() || text.front() == ';' || text.front() == '#') return true;
  // The name ends at the first ']': anything after it would be lost. A
  // section without a name is the part before the first section, which the
  // writer puts at the top without a header.
  if (text.front() == '[')
    return text.find(']') == text.size() - 1 && !Trimmed(text.substr(1, text.size() - 2)).empty();
  const auto equals = text.find('=');
  return equals != std::string_view::npos && !Trimmed(text.substr(0, equals)).empty();
}

}  // namespace

std::size_t IniLineAt(std::string_view bytes, std::size_t offset) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < offset && i < bytes.size(); ++i) {
    // "\r\n" is one line break; a lone "\r" or "\n" is one too.
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
      ++line;
  }
  return line;
}

namespace {

// The first control byte, by offset, or none.
std::optional<std::size_t> ControlByteAt(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (IsControlByte(static_cast<unsigned char>(bytes[i]))) return i;
  return std::nullopt;
}

std::string ControlByteWords(std::string_view bytes, std::size_t offset) {
  char words[64];
  std::snprintf(words, sizeof words, "byte 0x%02X at offset %zu",
                static_cast<unsigned char>(bytes[offset]), offset);
  return words;
}

// The first fault of the lines, once no control byte is in them.
std::optional<IniFault> LineFault(std::string_view bytes) {
  std::string_view rest = bytes;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  // Section names seen, in lower case; "" for keys before the first section.
  std::set<std::string> sections;
  std::string section;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const auto end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (!IsIniLine(line)) return IniFault{number, "is no section, key=value line or comment"};
    const std::string_view text = Trimmed(line);
    // Written first in the file (keys before the first section are), such
    // a line would read as a byte order mark and a shorter key. (The mark
    // that opens the file is no part of its first line.)
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
      return IniFault{number, "begins with a byte order mark"};
    if (!text.empty() && text.front() == '[') {
      // The reader puts the lines of a section given twice together, and
      // the writer drops the comment above the second header.
      section = Lowered(Trimmed(text.substr(1, text.size() - 2)));
      if (!sections.insert(section).second)
        return IniFault{number, "repeats the section [" +
                                    std::string(Trimmed(text.substr(1, text.size() - 2))) + "]"};
    } else if (!text.empty() && text.front() != ';' && text.front() != '#') {
      sections.insert(section);
    }
    if (end == std::string_view::npos) break;
    const std::size_t breakSize = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest.remove_prefix(end + breakSize);
  }
  return std::nullopt;
}

}  // namespace

std::optional<IniFault> IniTextFault(std::string_view bytes) {
  if (const auto offset = ControlByteAt(bytes)) {
    return IniFault{IniLineAt(bytes, *offset),
                    "holds " + ControlByteWords(bytes, *offset) + ", so it is no text file"};
  }
  return LineFault(bytes);
}

std::optional<std::string> IniTextProblem(std::string_view bytes) {
  if (const auto offset = ControlByteAt(bytes)) return ControlByteWords(bytes, *offset);
  if (auto fault = LineFault(bytes))
    return "line " + std::to_string(fault->line) + " " + fault->what;
  return std::nullopt;
}

std::string TrailingComments(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
  }
  auto isComment = [](std::string_view line) {
    const std::string_view t = Trimmed(line);
    return !t.empty() && (t.front() == ';' || t.front() == '#');
  };
  // The writer keeps the last entry, or the opening comment: lines that
  // start with ';' or '#' in their first column, up to the first other line.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Trimmed(lines[i]).empty() && !isComment(lines[i])) kept = i + 1;
  }
  if (kept == 0) {
    while (kept < lines.size() && !lines[kept].empty() &&
           (lines[kept].front() == ';' || lines[kept].front() == '#'))
      ++kept;
  }
  std::size_t last = lines.size();
  while (last > kept && !isComment(lines[last - 1])) --last;
  std::string trailing;
  for (std::size_t i = kept; i < last; ++i) {
    trailing.append(lines[i]);
    trailing += '\n';
  }
  return trailing;
}

std::string ReadableIniText(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    if (c == '\0') c = '\n';
  }
  return text;
}
