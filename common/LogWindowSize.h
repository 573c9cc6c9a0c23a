#pragma once
// The size of a program's separate log window, kept in its settings file
// (section "Log", keys "WindowWidth" and "WindowHeight", in pixels) once
// the window was opened.
#include <cstdint>
#include <optional>

class SettingsFile;

struct LogWindowSize {
  // A size outside these bounds in a file reads as none.
  static constexpr int32_t kMinWidth = 200, kMinHeight = 120;
  static constexpr int32_t kMaxWidth = 16384, kMaxHeight = 16384;

  int32_t width = 0, height = 0;
  bool operator==(const LogWindowSize&) const = default;
};

// The size in a loaded file: none unless both keys hold a number within
// the bounds.
std::optional<LogWindowSize> ReadLogWindowSize(const SettingsFile& file);
// Puts size into file (saving is the caller's step); nothing for none.
void WriteLogWindowSize(SettingsFile& file, const std::optional<LogWindowSize>& size);
