#include "WallStore.h"

#include <filesystem>

#include "WallFile.h"

WallFileStore::WallFileStore(const std::string& path) : file_(SettingsFile::AtPath(path)) {}

std::optional<std::string> WallFileStore::Load() {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file_.ReadPath(), error))
    return file_.ReadPath() + " does not exist or is no file";
  if (!file_.Load()) return file_.ReadPath() + " cannot be read";
  // A wall file is the user's own: one the program would read only in part
  // (binary bytes, a line it cannot take, a section given twice, which the
  // reader would merge) is refused rather than guessed at.
  if (const auto& fault = file_.LoadFault())
    return file_.ReadPath() + ": line " + std::to_string(fault->line) + " " + fault->what;
  return std::nullopt;
}

std::optional<std::string> WallFileStore::Save() {
  if (!changed_) return std::nullopt;
  return file_.Save();
}

WallSignStore::WallSignStore(WallFileStore& wall, std::string section)
    : wall_(wall), section_(std::move(section)) {}

std::optional<std::string> WallSignStore::Load(SimulatorSettings& settings) {
  // The file was read and checked at start; the sign's section is read
  // as the wall read it.
  settings = SimulatorSettings{};
  if (ReadWallSign(wall_.File(), section_, settings)) {
    settings = SimulatorSettings{};
    return wall_.File().ReadPath() + " [" + section_ + "]";
  }
  return std::nullopt;
}

std::optional<std::string> WallSignStore::Save(const SimulatorSettings& settings) {
  Put(settings);
  return wall_.Save();
}

void WallSignStore::Put(const SimulatorSettings& settings) {
  if (WriteWallSign(wall_.File(), section_, settings)) wall_.MarkChanged();
}
