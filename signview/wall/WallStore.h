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
  // a wall needs its signs), else nothing.
  std::optional<std::string> Load();
  SettingsFile& File() { return file_; }
  // Writes the file. Returns why it could not be written.
  std::optional<std::string> Save() { return file_.Save(); }

private:
  SettingsFile file_;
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
  // Puts the settings into the section without writing the file, for a
  // wall that writes every sign's section and then the file once.
  void Put(const SimulatorSettings& settings);

private:
  WallFileStore& wall_;
  std::string section_;
};
