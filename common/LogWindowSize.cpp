/*
 * Reads and writes the log window's size under "Log" in a settings file; reading accepts only
 * sizes within LogWindowSize's bounds, and writing does nothing when no size is given.
 */
#include "LogWindowSize.h"

#include <string>

#include "SettingsFile.h"

namespace {
const std::string kLog = "Log";
}  // namespace

std::optional<LogWindowSize> ReadLogWindowSize(const SettingsFile& file) {
  // A missing key or no number reads as 0, which no size is.
  const int32_t width = file.GetInteger(kLog, "WindowWidth", 0);
  const int32_t height = file.GetInteger(kLog, "WindowHeight", 0);
  // Both dimensions must pass: a width of 150 gives none whatever the height.
  if (width < LogWindowSize::kMinWidth || width > LogWindowSize::kMaxWidth ||
      height < LogWindowSize::kMinHeight || height > LogWindowSize::kMaxHeight)
    return std::nullopt;
  return LogWindowSize{width, height};
}

void WriteLogWindowSize(SettingsFile& file, const std::optional<LogWindowSize>& size) {
  if (!size) return;
  file.SetInteger(kLog, "WindowWidth", size->width);
  file.SetInteger(kLog, "WindowHeight", size->height);
}
