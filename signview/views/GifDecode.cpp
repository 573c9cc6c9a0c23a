/*
 * Reads a GIF from memory through giflib and replays its frames as a viewer would: each frame's
 * opaque pixels are painted over one running picture, and each frame keeps that picture as it
 * stands after the frame. The screen size is checked against kMaxGifPixels before the images are
 * read. A frame reaching outside the screen, or one with no colour table, refuses the whole file.
 * The loop count comes from the NETSCAPE2.0 application block.
 */
#include "GifDecode.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

std::optional<GifMovie> DecodeGif(const std::vector<uint8_t>& bytes) {
  struct Source {
    const std::vector<uint8_t>* bytes;
    std::size_t at = 0;
  } source{&bytes};
  // Hands giflib up to n bytes from where the last read stopped; near the end it hands fewer, down
  // to 0.
  const InputFunc read = [](GifFileType* gif, GifByteType* to, int n) -> int {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(n), s->bytes->size() - s->at);
    std::memcpy(to, s->bytes->data() + s->at, count);
    s->at += count;
    return static_cast<int>(count);
  };
  int error = 0;
  GifFileType* gif = DGifOpen(&source, read, &error);
  if (!gif) return std::nullopt;
  // The screen's size is known before any picture is read.
  if (gif->SWidth <= 0 || gif->SHeight <= 0 ||
      static_cast<long>(gif->SWidth) * gif->SHeight > kMaxGifPixels || DGifSlurp(gif) != GIF_OK ||
      !gif->SColorMap) {
    // A 4096 × 4096 screen is exactly kMaxGifPixels and passes; 4097 × 4096 is refused before
    // DGifSlurp reads any image.
    DGifCloseFile(gif, &error);
    return std::nullopt;
  }
  GifMovie movie;
  movie.width = gif->SWidth;
  movie.height = gif->SHeight;
  movie.colors = gif->SColorMap->ColorCount;
  // The loop extension: giflib gives the blocks before the first image to
  // that image, the blocks after the last one to the file.
  auto findLoops = [&movie](const ExtensionBlock* blocks, int count) {
    // b + 1 < count keeps the data block after the application block in range; its bytes 1 and 2
    // are the loop count, low byte first, so {1, 0, 0} gives 0, for ever. A later match overwrites
    // an earlier one, so the first image's blocks win over the file's.
    for (int b = 0; b + 1 < count; ++b)
      if (blocks[b].Function == APPLICATION_EXT_FUNC_CODE && blocks[b].ByteCount == 11 &&
          std::memcmp(blocks[b].Bytes, "NETSCAPE2.0", 11) == 0 && blocks[b + 1].ByteCount >= 3)
        movie.loops = blocks[b + 1].Bytes[1] | blocks[b + 1].Bytes[2] << 8;
  };
  findLoops(gif->ExtensionBlocks, gif->ExtensionBlockCount);
  if (gif->ImageCount > 0)
    findLoops(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
  ClientPicture shown;
  shown.Resize(movie.width, movie.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // Without a graphics control block the preset stays: delay 0, no transparent index.
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    GifFrame frame;
    frame.left = image.ImageDesc.Left;
    frame.top = image.ImageDesc.Top;
    frame.width = image.ImageDesc.Width;
    frame.height = image.ImageDesc.Height;
    frame.delayMs = control.DelayTime * 10;
    frame.transparent = control.TransparentColor != NO_TRANSPARENT_COLOR;
    // A frame beyond the screen, or without a colour table, is no picture
    // this decoder draws.
    if (!map || frame.left < 0 || frame.top < 0 || frame.width < 0 || frame.height < 0 ||
        frame.left + frame.width > movie.width || frame.top + frame.height > movie.height) {
      DGifCloseFile(gif, &error);
      return std::nullopt;
    }
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const int index = image.RasterBits[y * frame.width + x];
        if (index == control.TransparentColor || index >= map->ColorCount) continue;
        const GifColorType c = map->Colors[index];
        shown.pixels[static_cast<std::size_t>(frame.top + y) * movie.width + frame.left + x] =
            0xFF000000u | uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
      }
    frame.picture = shown;
    movie.frames.push_back(std::move(frame));
  }
  DGifCloseFile(gif, &error);
  return movie;
}
