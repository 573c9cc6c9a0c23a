#include "FontImages.h"

#include <algorithm>
#include <mutex>
#include <vector>

std::shared_ptr<const FontImageBytes> NoFontImage() {
  static const auto* none =
      new std::shared_ptr<const FontImageBytes>(std::make_shared<const FontImageBytes>());
  return *none;
}

std::shared_ptr<const FontImageBytes> SharedFontImage(std::unique_ptr<FontImageBytes> image) {
  // A process reads a few font files (one per line height): a short list,
  // looked through whole.
  static std::mutex mutex;
  static auto* held = new std::vector<std::weak_ptr<const FontImageBytes>>;
  std::lock_guard lock(mutex);
  std::erase_if(*held, [](const auto& weak) { return weak.expired(); });
  for (const auto& weak : *held)
    if (auto same = weak.lock(); same && *same == *image) return same;
  std::shared_ptr<const FontImageBytes> shared = std::move(image);
  held->push_back(shared);
  return shared;
}
