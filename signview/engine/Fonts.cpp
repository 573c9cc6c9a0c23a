// Font files: one per row height, read whole into a font image that engines
// reading the same bytes share (FontImages.h).
#include <cstdio>
#include <cstring>

#include "FontFileCheck.h"
#include "FontFiles.h"
#include "Tsiml.h"

const char* FontFileName(int lines) {
  switch (lines) {
    case 10: return "Lumidot_10_v_1_00.bin";
    case 16: return "Lumidot_v_1_00.bin";
    case 20: return "Lumidot_1_02_20.bin";
    default: return nullptr;
  }
}

std::string UnreadableFontText(std::string_view name, const std::vector<std::string>& directories) {
  std::string text = "Font file " + std::string(name) + " could not be read (";
  if (directories.empty()) return text + "no folder to look in)";
  text += "looked in ";
  for (std::size_t i = 0; i < directories.size(); ++i) text += (i > 0 ? ", " : "") + directories[i];
  return text + ")";
}

void Tsiml::LoadFontFile() {
  LoadedFontPath.clear();
  const char* name = FontFileName(Lines);
  if (!name) return;

  const std::vector<std::string> directories = platform_.FontDirectories();
  for (const std::string& dir : directories) {
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) continue;
    auto image = std::make_unique<FontImageBytes>();  // zero
    const std::size_t got = std::fread(image->data(), 1, image->size(), f);
    // A short file leaves the rest of the image zero; a longer one is read
    // up to the image's size.
    const bool longer = got == image->size() && std::fgetc(f) != EOF;
    const bool unreadable = std::ferror(f) != 0;  // e.g. a folder of that name
    std::fclose(f);
    if (unreadable) {
      HoldFontImage(NoFontImage());
      continue;
    }
    HoldFontImage(SharedFontImage(std::move(image)));
    for (int i = 0; i < 16; ++i) FontOffsets[i] = FontImage[2 * i] * 256u + FontImage[2 * i + 1];
    LoadedFontPath = path;
    // What can be drawn is drawn; the log says why the rest is missing.
    if (const auto damage = FontFileDamage(FontImage, got, longer)) {
      platform_.AppendLog(LogKind::kWarning, std::string("Font file ") + name + " is damaged: " +
                                                 *damage + "; the display may be incomplete");
    }
    return;
  }
  // The sign stays dark without its font: say why, once per start.
  platform_.AppendLog(LogKind::kWarning,
                      UnreadableFontText(name, directories) + "; the display stays dark");
}

void Tsiml::HoldFontImage(std::shared_ptr<const FontImageBytes> image) {
  if (image != OwnFontImage) OwnFontImage.reset();
  FontImageHeld = std::move(image);
  FontImage = FontImageHeld->data();
}

uint8_t* Tsiml::WritableFontImage() {
  if (!OwnFontImage) {
    OwnFontImage = std::make_shared<FontImageBytes>(*FontImageHeld);
    HoldFontImage(OwnFontImage);
  }
  return OwnFontImage->data();
}

void Tsiml::RasterizeGlyph(uint8_t code) {
  RasterizeGlyphInto(FontImage, kFontImageSize, FontOffsets, Attr, code, Cell, GlyphWidth,
                     GlyphHeight);
}
