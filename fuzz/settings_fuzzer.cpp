// Arbitrary bytes as the simulator's settings file: the settings-file
// reader (the text check, the INI reader, the integer texts) and the
// simulator's mapping of both sections, then the text a save would write.
//
// Checks what must hold for any input: a file that reads as a text INI file
// is written back as one (otherwise the next start would take the program's
// own file for a binary one and never save into it again), and the written
// text reads back as the settings that were written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace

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

  if (!file.LoadNote() && IniTextProblem(text)) __builtin_trap();
  WriteFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  SettingsFile again = SettingsFile::AtPath(path);
  if (!again.Load()) __builtin_trap();
  if (!(ReadSimulatorSettings(again) == settings)) __builtin_trap();
  return 0;
}
