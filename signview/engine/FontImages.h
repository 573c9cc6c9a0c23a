#pragma once
// Font images shared by the engines of a process. A font file is read whole
// into an image (kFontImageSize bytes, zero past the file's end) that the
// engine only reads from then on; engines that read the same bytes share
// one image, so a wall of thousands of signs holds each font once, not
// 64 KB a sign.
#include <array>
#include <cstdint>
#include <memory>

#include "Glyphs.h"

using FontImageBytes = std::array<uint8_t, kFontImageSize>;

// The image of no font: every byte zero. Shared, never freed.
std::shared_ptr<const FontImageBytes> NoFontImage();

// image itself, or an image with the same bytes that an engine of the
// process holds now. Any thread.
std::shared_ptr<const FontImageBytes> SharedFontImage(std::unique_ptr<FontImageBytes> image);
