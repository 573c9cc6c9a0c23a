#include "SettingsStore.h"

#include "SettingsFile.h"

FileSettingsStore::FileSettingsStore(std::function<SettingsFile()> open) : open_(std::move(open)) {}

std::optional<std::string> FileSettingsStore::Load(SimulatorSettings& settings) {
  SettingsFile file = open_();
  const bool read = file.Load();
  settings = ReadSimulatorSettings(file);
  notes_.clear();
  if (auto note = file.LoadNote()) notes_.push_back(*note);
  if (auto note = file.FirstUseNote()) notes_.push_back(*note);
  if (!read) return file.ReadPath();
  return std::nullopt;
}

std::optional<std::string> FileSettingsStore::Save(const SimulatorSettings& settings) {
  SettingsFile file = open_();
  file.Load();  // keeps the keys this program does not know
  WriteSimulatorSettings(file, settings);
  notes_.clear();
  auto failure = file.Save();  // "Unable to write to …"
  if (auto note = file.SaveNote()) notes_.push_back(*note);
  return failure;
}

std::vector<std::string> FileSettingsStore::Files() const {
  const SettingsFile file = open_();
  return {file.Path(), file.ReadPath()};
}
