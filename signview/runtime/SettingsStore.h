#pragma once
// Where one sign's settings are kept between runs. The sign reads them
// before it starts and writes them when it ends; the store decides where
// they lie (a settings file of their own, or a part of a file that several
// signs share). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SimulatorSettings.h"

class SettingsFile;

class SettingsStore {
public:
  virtual ~SettingsStore() = default;

  // Reads the settings; keys the store lacks give their defaults. Returns
  // where the store could not read from (a file's path), in which case
  // every setting is its default; else nothing.
  virtual std::optional<std::string> Load(SimulatorSettings& settings) = 0;

  // Writes settings, keeping whatever else the store holds. Returns why
  // they could not be written (then nothing of them was), else nothing.
  virtual std::optional<std::string> Save(const SimulatorSettings& settings) = 0;

  // Lines for the sign's log about the last Load or Save (for example where
  // a settings file is kept on a program's first start, or that a file
  // which is no text INI file is read as far as it goes and the settings
  // were saved beside it), oldest first.
  virtual std::vector<std::string> Notes() const { return {}; }

  // The files the store reads and writes, for a writer of other files
  // (a recording) that must not overwrite them; none for a store in memory.
  virtual std::vector<std::string> Files() const { return {}; }
};

// The settings in a settings file of their own ("signview.INI").
class FileSettingsStore : public SettingsStore {
public:
  // Whether the program writes the settings back when it ends.
  enum class Use { kReadAndWrite, kReadOnly };

  // open makes the settings-file object for each read or write; the object
  // knows where the file is read from and written to. A reader that never
  // writes (kReadOnly) is told nothing of where a first save would go.
  explicit FileSettingsStore(std::function<SettingsFile()> open, Use use = Use::kReadAndWrite);

  std::optional<std::string> Load(SimulatorSettings& settings) override;
  std::optional<std::string> Save(const SimulatorSettings& settings) override;
  std::vector<std::string> Notes() const override { return notes_; }
  std::vector<std::string> Files() const override;
  // The file Load reads.
  std::string ReadPath() const;

private:
  std::function<SettingsFile()> open_;
  Use use_;
  std::vector<std::string> notes_;
};

// signview's settings file: the one at path (--settings), or signview.INI
// of the program when path is empty (SettingsFile::ForProgram).
SettingsFile SignviewSettingsFile(const std::string& path);
// The store of signview's settings file (see SignviewSettingsFile).
std::unique_ptr<FileSettingsStore> SignviewSettingsStore(
    const std::string& path, FileSettingsStore::Use use = FileSettingsStore::Use::kReadAndWrite);
