// Arbitrary font-file bytes through the loader and the rasterizer, for
// every character code of every font slot.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "FuzzPlatform.h"
#include "ScratchFolder.h"
#include "Tsiml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process, so every input rewrites the same file in the same folder, which is
  // removed when the process ends.
  static const ScratchFolder scratch("lumidot-font-fuzz");
  const std::string& dir = scratch.Path();
  const std::string path = dir + "/Lumidot_v_1_00.bin";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  FuzzPlatform platform;
  platform.fontDirectories = {dir};
  platform.choices.lines = "16";
  auto engine = std::make_unique<Tsiml>(platform);
  engine->Lines = 16;
  engine->LoadFontFile();
  for (int font = 0; font < 16; ++font) {
    // The first field of Attr takes each of the 16 font slots in turn, while the other fields stay
    // the same.
    engine->Attr = {static_cast<uint8_t>(font), 0, 2, 1};
    for (int code = 0; code < 256; ++code) {
      engine->RasterizeGlyph(static_cast<uint8_t>(code));
      // Whatever bytes the font file holds, each rasterized glyph must fit within kMaxGlyphWidth
      // by kCellRows; a larger one traps.
      if (engine->GlyphWidth > kMaxGlyphWidth || engine->GlyphHeight > kCellRows) __builtin_trap();
    }
  }
  return 0;
}
