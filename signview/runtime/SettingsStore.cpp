/*
 * Keeps a sign's settings in one settings file, read and written through a SettingsFile that open_
 * makes afresh for every Load, Save, Files and ReadPath call, so no file state lasts between
 * calls. Only notes_ lasts: each Load or Save clears it and fills it with that call's notes, which
 * the runtime then copies into its log. SignviewSettingsStore binds open_ to SignviewSettingsFile
 * for the given path.
 */
#include "SettingsStore.h"

#include "ProgramFolders.h"
#include "SettingsFile.h"

FileSettingsStore::FileSettingsStore(std::function<SettingsFile()> open, Use use)
    : open_(std::move(open)), use_(use) {}

std::optional<std::string> FileSettingsStore::Load(SimulatorSettings& settings) {
  SettingsFile file = open_();
  // A failed read still goes on: ReadSimulatorSettings fills every setting, and the read path is
  // returned only after the notes are gathered.
  const bool read = file.Load();
  settings = ReadSimulatorSettings(file);
  notes_.clear();
  if (auto note = file.LoadNote()) notes_.push_back(*note);
  if (use_ == Use::kReadAndWrite)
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

std::string FileSettingsStore::ReadPath() const { return open_().ReadPath(); }

SettingsFile SignviewSettingsFile(const std::string& path) {
  if (!path.empty()) return SettingsFile::AtPath(path);
  return SettingsFile::ForProgram(ExecutableDirectory(), "signview.INI");
}

std::unique_ptr<FileSettingsStore> SignviewSettingsStore(const std::string& path,
                                                         FileSettingsStore::Use use) {
  return std::make_unique<FileSettingsStore>([path] { return SignviewSettingsFile(path); }, use);
}
