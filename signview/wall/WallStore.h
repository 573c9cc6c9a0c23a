#pragma once
// A wall file shared by the settings stores of its signs: read once at
// start, each sign's settings kept in its own section, and the whole file
// written at once (crash-safe, as a settings file) with every section and
// key the program does not know kept. Main thread only.
#include <optional>
#include <string>

#include "SettingsFile.h"
#include "SettingsStore.h"

class WallFileStore {
public:
  // The wall file at path; nothing is read yet.
  explicit WallFileStore(const std::string& path);

  // Reads the file. Returns why it cannot (a missing file is refused too:
  // a wall needs its signs; so is one that is no text INI file, named by
  // file, line and fault), else nothing.
  std::optional<std::string> Load();
  SettingsFile& File() { return file_; }
  const SettingsFile& File() const { return file_; }
  // Writes the file when a sign's section changed since it was read (a
  // wall that changed nothing leaves the file as the user wrote it, layout
  // and all). Returns why it could not be written. When the file was made
  // into one that is no text INI file meanwhile, the settings go beside it
  // and SaveNote says so.
  std::optional<std::string> Save();
  // Called when a section's keys were set.
  void MarkChanged() { changed_ = true; }
  const std::optional<std::string>& SaveNote() const { return file_.SaveNote(); }

private:
  SettingsFile file_;
  bool changed_ = false;
};

// One sign's settings in its section of a shared wall file. Load takes
// them from the file as it was read at start; Save puts them into the
// section and writes the file.
class WallSignStore : public SettingsStore {
public:
  // wall must outlive the store.
  WallSignStore(WallFileStore& wall, std::string section);

  std::optional<std::string> Load(SimulatorSettings& settings) override;
  std::optional<std::string> Save(const SimulatorSettings& settings) override;
  std::vector<std::string> Files() const override { return {wall_.File().Path()}; }
  // Puts the settings into the section without writing the file, for a
  // wall that writes every sign's section and then the file once.
  void Put(const SimulatorSettings& settings);

private:
  WallFileStore& wall_;
  std::string section_;
};
