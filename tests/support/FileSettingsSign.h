#pragma once
// A sign runtime whose settings live in a file, as signview keeps them.
#include <memory>
#include <string>

#include "SettingsFile.h"
#include "SignRuntime.h"

// A runtime on the settings file at path, read and written through the
// program's own file store; nothing is read, listened on or started yet.
inline std::unique_ptr<SignRuntime> SignOnSettingsFile(const std::string& path) {
  return std::make_unique<SignRuntime>(
      std::make_unique<FileSettingsStore>([path] { return SettingsFile::AtPath(path); }));
}
