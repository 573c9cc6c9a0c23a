#include "SettingsStore.h"

#include "SettingsFile.h"

FileSettingsStore::FileSettingsStore(std::function<SettingsFile()> open) : open_(std::move(open)) {}

std::optional<std::string> FileSettingsStore::Load(SimulatorSettings& settings) {
  SettingsFile file = open_();
  const bool read = file.Load();
  settings = ReadSimulatorSettings(file);
  if (!read) return file.ReadPath();
  return std::nullopt;
}

std::optional<std::string> FileSettingsStore::Save(const SimulatorSettings& settings) {
  SettingsFile file = open_();
  file.Load();  // keeps the keys this program does not know
  WriteSimulatorSettings(file, settings);
  return file.Save();  // "Unable to write to …"
}
