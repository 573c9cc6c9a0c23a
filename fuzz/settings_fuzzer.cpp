// Arbitrary bytes as the simulator's settings file: the settings-file
// reader (the text check, the INI reader, the integer texts) and the
// simulator's mapping of both sections, then the text a save would write.
//
// Checks what must hold for any input: a file that reads as a text INI file
// is written back as one (otherwise the next start would take the program's
// own file for a binary one and never save into it again) and keeps every
// comment and every key the simulator does not set, and the written text
// reads back as the settings that were written.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "IniText.h"
#include "ScratchFolder.h"
#include "SettingsFile.h"
#include "SimulatorSettings.h"

namespace {

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    lines.push_back(std::string(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The keys the simulator sets ("section/key", lower case) besides every key
// of section EEPROM; each is written as the simulator reads it (a zoom out
// of range as 1, a hexadecimal position in decimal), so its line may change.
const std::set<std::string> kSimulatorKeys{
    "pc/remote", "pc/columns",      "pc/line",        "pc/rows",          "pc/color",
    "view/zoom", "simulation/left", "simulation/top", "log/showwarnings", "log/explainpackets"};

// The lines of a text INI file a save must keep, trimmed, keys in lower
// case: comments, and "key=value" lines of keys the simulator does not set.
// A key the simulator sets becomes one line in the place of its first; the
// comments above its later lines go with them.
std::set<std::string> LinesToKeep(std::string_view text) {
  std::set<std::string> keep, comments, setKeys;
  std::string section;
  for (const std::string& raw : Lines(text)) {
    const std::string line = Trimmed(raw);
    if (line.empty()) continue;
    if (line[0] == ';' || line[0] == '#') {
      comments.insert(line);
      continue;
    }
    bool commentsGo = false;
    if (line[0] == '[') {
      section = Lower(Trimmed(line.substr(1, line.size() - 2)));
    } else {
      const auto equals = line.find('=');
      const std::string key = Lower(Trimmed(line.substr(0, equals)));
      if (kSimulatorKeys.count(section + "/" + key) || section == "eeprom") {
        commentsGo = !setKeys.insert(section + "/" + key).second;
      } else {
        keep.insert(key + "=" + Trimmed(line.substr(equals + 1)));
      }
    }
    if (!commentsGo) keep.insert(comments.begin(), comments.end());
    comments.clear();
  }
  keep.insert(comments.begin(), comments.end());
  return keep;
}

// The lines of text, trimmed, keys in lower case.
std::set<std::string> LinesOf(std::string_view text) {
  std::set<std::string> lines;
  for (const std::string& raw : Lines(text)) {
    std::string line = Trimmed(raw);
    const auto equals = line.find('=');
    if (!line.empty() && line[0] != ';' && line[0] != '#' && line[0] != '[' &&
        equals != std::string::npos)
      line = Lower(Trimmed(line.substr(0, equals))) + "=" + Trimmed(line.substr(equals + 1));
    lines.insert(line);
  }
  return lines;
}

}  // namespace

// The INI reader's code lies in Debian's SimpleIni library, built without
// frame pointers: AddressSanitizer's fast unwinder then records a different
// junk stack for almost every allocation made through it, and keeps every
// one, so memory grew by 2 KB an execution until the fuzzer ran out of it.
// Allocations are recorded without their stack here (a report still shows
// where the fault happened; run a finding again with
// ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0 for them).
extern "C" const char* __asan_default_options() { return "malloc_context_size=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFolder scratch("lumidot-settings-fuzz");
  static const std::string path = scratch.Path() + "/signview.INI";
  WriteFile(path, data, size);
  SettingsFile file = SettingsFile::AtPath(path);
  if (!file.Load()) __builtin_trap();  // a plain file can always be read
  const SimulatorSettings settings = ReadSimulatorSettings(file);
  ChoicesOf(settings);
  WriteSimulatorSettings(file, settings);
  const std::string text = file.Text();

  // The note for the log and the fault by line (which a wall refuses)
  // come together, and the fault's line lies within the file.
  if (file.LoadNote().has_value() != file.LoadFault().has_value()) __builtin_trap();
  if (file.LoadFault() && (file.LoadFault()->line < 1 || file.LoadFault()->line > size + 1))
    __builtin_trap();
  if (!file.LoadNote()) {
    if (IniTextProblem(text)) __builtin_trap();
    const std::set<std::string> written = LinesOf(WithoutByteOrderMark(text));
    const std::string_view input =
        WithoutByteOrderMark({reinterpret_cast<const char*>(data), size});
    for (const std::string& line : LinesToKeep(input))
      if (!written.count(line)) __builtin_trap();
  }
  WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  SettingsFile again = SettingsFile::AtPath(path);
  if (!again.Load()) __builtin_trap();
  if (!(ReadSimulatorSettings(again) == settings)) __builtin_trap();
  return 0;
}
