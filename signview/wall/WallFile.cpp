/*
 * Reads, checks and writes a wall file: a settings file whose [sign NAME] sections each hold one
 * sign's port, display choices, colour and parameter-memory values. ReadWall walks the sections in
 * order, collects warnings for unknown keys, and stops at the first refusal. ReadWallSign turns
 * one section into SimulatorSettings. WriteWallSign writes back only the values that differ from
 * what the section reads as now, and WallExample produces a commented example file. Names and keys
 * are compared without regard to case.
 */
#include "WallFile.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "Excerpt.h"
#include "IntegerText.h"
#include "PortNumber.h"
#include "SettingsFile.h"

namespace {
// E.g. "PORT" and "port" match; texts of different lengths never do.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// In lower case, as names and keys are told apart.
std::string Folded(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The name of a section "sign NAME" (blanks around NAME dropped), or none
// when the section is no sign's.
std::optional<std::string> SignName(const std::string& section) {
  // "Sign  a " names a, "signal" is no sign's section since a blank must follow the word, and
  // "sign" alone yields an empty name, which ReadWall refuses.
  if (section.size() < 4 || !SameText(section.substr(0, 4), "sign")) return std::nullopt;
  if (section.size() > 4 && !IsSpace(section[4])) return std::nullopt;
  std::size_t begin = 4, end = section.size();
  while (begin < end && IsSpace(section[begin])) ++begin;
  while (end > begin && IsSpace(section[end - 1])) --end;
  return section.substr(begin, end - begin);
}

bool IsSignName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
}

// The value of key in section as written, or none when the key is absent.
// Keys are matched without regard to case, as the settings file does.
std::optional<std::string> Value(const SettingsFile& file, const std::string& section,
                                 std::string_view key) {
  // The first key that matches in any case wins.
  for (const std::string& k : file.Keys(section))
    if (SameText(k, key)) return file.GetString(section, k, "");
  return std::nullopt;
}

// Whether key is one a sign's section uses (any case).
bool IsSignKey(std::string_view key) {
  // These are the same keys ReadWallSign reads, so a key that is warned about is never used.
  if (SameText(key, kWallPortKey) || SameText(key, "Color")) return true;
  for (const DisplayList& list : kDisplayLists)
    if (SameText(key, list.key)) return true;
  for (const ParameterKey& p : kParameterKeys)
    if (SameText(key, p.key)) return true;
  return false;
}

// The key as section spells it, or as the program does when it is absent.
std::string KeyAsWritten(const SettingsFile& file, const std::string& section,
                         std::string_view key) {
  // An edited key keeps its spelling, e.g. color=0 becomes color=1, not Color=1.
  for (const std::string& k : file.Keys(section))
    if (SameText(k, key)) return k;
  return std::string(key);
}

std::string ListText(const DisplayList& list) {
  std::string text;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    // For three items: "0 (a), 1 (b) or 2 (c)"; a single item gets no separator.
    if (i > 0) text += i + 1 == list.items.size() ? " or " : ", ";
    text += std::to_string(i) + " (" + std::string(list.items[i]) + ")";
  }
  return text;
}

}  // namespace

std::optional<WallRefusal> ReadWallSign(const SettingsFile& file, const std::string& section,
                                        SimulatorSettings& s) {
  auto refuse = [&section](std::string_view key, std::string why) {
    return WallRefusal{section, std::string(key), std::move(why)};
  };
  // A value is quoted cut short: a line may hold megabytes.
  auto quoted = [](const std::string& text) { return "'" + Excerpt(text) + "'"; };
  // Each check runs only when its key is present, so absent keys leave s as the caller gave it.
  if (auto text = Value(file, section, kWallPortKey)) {
    const auto number = ParsePortOrAny(*text);
    if (!number)
      return refuse(kWallPortKey, quoted(*text) + " is not " + std::string(kPortRangeText) +
                                      " (or 0: any free port)");
    s.remote = *number;
  }
  for (const DisplayList& list : kDisplayLists) {
    auto text = Value(file, section, list.key);
    if (!text) continue;
    const auto number = ParseInteger(*text);
    // The value is an index into the list: for six items, 0 to 5 are taken and 6 is refused.
    if (!number || *number < 0 || static_cast<std::size_t>(*number) >= list.items.size())
      return refuse(list.key, quoted(*text) + " is not " + ListText(list));
    // index is a member pointer naming the field of s that this list sets.
    s.*list.index = *number;
  }
  if (auto text = Value(file, section, "Color")) {
    const auto number = ParseInteger(*text);
    if (!number || (*number != 0 && *number != 1))
      return refuse("Color", quoted(*text) + " is not 0 (off) or 1 (on)");
    s.color = *number == 1;
  }
  for (const ParameterKey& p : kParameterKeys) {
    auto text = Value(file, section, p.key);
    if (!text) continue;
    const auto number = ParseInteger(*text);
    // Parameter values are only checked as integers here; p.set decides what it stores.
    if (!number) return refuse(p.key, quoted(*text) + " " + IntegerRefusal(*text));
    p.set(s.eeprom, *number);
  }
  // Every present key was accepted; on a refusal, s keeps the values of the keys read before it.
  return std::nullopt;
}

std::string WallRefusal::Message() const {
  // A refusal of the whole file has no section and is the reason alone; otherwise it reads like
  // "[sign a] Port: …".
  if (section.empty()) return why;
  return "[" + Excerpt(section) + "]" + (key.empty() ? "" : " " + Excerpt(key)) + ": " + why;
}

WallReading ReadWall(const SettingsFile& file) {
  WallReading reading;
  std::map<int32_t, std::string> portOwners;  // a fixed port and its section
  std::map<std::string, std::string> nameOwners;
  // Sections that are not signs are passed over; a refusal stops the reading with the signs read
  // before it still in reading.signs.
  for (const std::string& section : file.Sections()) {
    auto name = SignName(section);
    if (!name) continue;
    if (!IsSignName(*name)) {
      reading.refusal =
          WallRefusal{section, "", "a sign's name is one or more letters, digits, '-' and '_'"};
      return reading;
    }
    // The settings start from SimulatorSettings' defaults, so keys absent from the section keep
    // them.
    WallSign sign{*name, section, {}};
    std::set<std::string> named;  // in lower case: a key given twice is named once
    for (const std::string& key : file.Keys(section)) {
      if (!IsSignKey(key) && named.insert(Folded(key)).second)
        reading.warnings.push_back(
            "[" + section + "] " + key +
            ": not a key of a sign (Port, Columns, Line, Rows, Color and the "
            "parameter-memory keys); ignored, and kept in the file");
    }
    if (auto refusal = ReadWallSign(file, section, sign.settings)) {
      reading.refusal = refusal;
      return reading;
    }
    // Names are told apart without regard to case, as sections are.
    if (auto [it, added] = nameOwners.emplace(Folded(*name), section); !added) {
      // The name is checked after the section's keys are read, so a bad value in a duplicate
      // section is reported first.
      reading.refusal = WallRefusal{section, "", "the name is that of [" + it->second + "] too"};
      return reading;
    }
    // Port 0 means any free port, so several signs may share it; only fixed ports must differ.
    if (sign.settings.remote != 0) {
      auto [it, added] = portOwners.emplace(sign.settings.remote, section);
      if (!added) {
        reading.refusal = WallRefusal{
            section, std::string(kWallPortKey),
            std::to_string(sign.settings.remote) + " is the port of [" + it->second + "] too"};
        return reading;
      }
    }
    reading.signs.push_back(std::move(sign));
  }
  // E.g. a file with only other sections is refused here, though none of them was at fault.
  if (reading.signs.empty())
    reading.refusal = WallRefusal{"", "", "the wall file has no section [sign NAME]"};
  return reading;
}

bool WriteWallSign(SettingsFile& file, const std::string& section, const SimulatorSettings& s) {
  // What the section says now: a key whose value did not change keeps the
  // form it has (FLASHON=0x10 stays so), and an absent key whose default
  // still holds stays absent.
  SimulatorSettings was;
  // A section that no longer reads without a refusal is compared against the defaults, so every
  // value that differs from them is written.
  if (ReadWallSign(file, section, was)) was = SimulatorSettings{};
  bool changed = false;
  // changed tells the caller whether any key was written.
  auto put = [&](std::string_view key, int32_t now, int32_t before) {
    if (now == before) return;
    file.SetInteger(section, KeyAsWritten(file, section, key), now);
    changed = true;
  };
  put(kWallPortKey, s.remote, was.remote);
  for (const DisplayList& list : kDisplayLists) put(list.key, s.*list.index, was.*list.index);
  // Color is compared as 0 or 1, the form ReadWallSign accepts.
  put("Color", s.color ? 1 : 0, was.color ? 1 : 0);
  for (const ParameterKey& p : kParameterKeys) put(p.key, p.get(s.eeprom), p.get(was.eeprom));
  return changed;
}

std::string WallExample(int count, int firstPort) {
  struct Size {
    int columns, line, rows;  // item indexes
    bool color;
  };
  // clang-format off
  static constexpr Size kSizes[] = {
      {5, 2, 3, true},   // 240 x 20 x 4
      {0, 0, 0, false},  // 96 x 10 x 1
      {4, 1, 1, true},   // 192 x 16 x 2
      {2, 0, 2, false},  // 128 x 10 x 3
      {3, 2, 0, true},   // 144 x 20 x 1
      {1, 1, 1, false},  // 120 x 16 x 2
  };
  // clang-format on
  // "Columns 0-5 = 96, 120, 128, 144, 192, 240", "Rows 0-3 = 1 to 4".
  auto items = [](const DisplayList& list) {
    // When SizesText gives a range (" to "), the range is used; otherwise every item is listed
    // after the "=".
    std::string text = std::string(list.key) + " 0-" + std::to_string(list.items.size() - 1) + " =";
    const std::string sizes = SizesText(list.items);
    if (sizes.find(" to ") != std::string::npos) return text + " " + sizes;
    for (std::size_t i = 0; i < list.items.size(); ++i)
      text += (i == 0 ? " " : ", ") + std::string(list.items[i]);
    return text;
  };
  // kDisplayLists is unpacked as columns, line and rows, the order of the example's keys.
  const auto& [columnList, lineList, rowList] = kDisplayLists;
  std::string text = "; A wall of " + std::to_string(count) +
                     " signs for signview --headless --wall FILE. Columns, Line and Rows\n"
                     "; choose items of the lists: " +
                     items(columnList) + ";\n; " + items(lineList) + " LED lines; " +
                     items(rowList) +
                     " rows. Color: 0 or 1.\n"
                     "; The parameter-memory keys (ADRESA, FLASHON, ...) may be added to a sign.\n";
  for (int i = 0; i < count; ++i) {
    // Beyond six signs the sizes repeat: sign 7 takes kSizes[0] again.
    const Size& size = kSizes[static_cast<std::size_t>(i) % std::size(kSizes)];
    auto item = [](const DisplayList& list, int index) {
      return std::string(list.items[static_cast<std::size_t>(index)]);
    };
    text += "\n; " + item(kDisplayLists[0], size.columns) + " x " +
            item(kDisplayLists[1], size.line) + " x " + item(kDisplayLists[2], size.rows) +
            (size.color ? ", colour" : "") + "\n";
    // The names sign-1, sign-2, … are ones that IsSignName accepts.
    text += "[sign sign-" + std::to_string(i + 1) + "]\n";
    // Ports are consecutive from firstPort: with 9000 and three signs, they are 9000 to 9002.
    text += "Port=" + std::to_string(firstPort + i) + "\n";
    text += "Columns=" + std::to_string(size.columns) + "\n";
    text += "Line=" + std::to_string(size.line) + "\n";
    text += "Rows=" + std::to_string(size.rows) + "\n";
    text += std::string("Color=") + (size.color ? "1" : "0") + "\n";
  }
  return text;
}
