// saver_child settings PATH        saves a settings file through SettingsFile
// saver_child replace PATH named|unnamed
//                                  replaces PATH by SaverReplaceVersions() in turn
// saver_child record PATH          records packets of 300 bytes 0x41 from
//                                  127.0.0.1:40000 into a new recording
// Loops until killed; writes one byte to standard output after each save.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PacketRecording.h"
#include "SafeReplace.h"
#include "SaverVersions.h"
#include "SettingsFile.h"

namespace {

void SaidSaved() {
  if (::write(STDOUT_FILENO, "s", 1) != 1) ::_exit(5);  // the test has gone
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: saver_child settings|replace PATH [named|unnamed]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const std::filesystem::path path = argv[2];
  if (mode == "settings") {
    for (int32_t n = 0;; ++n) {
      SettingsFile settings = SettingsFile::AtPath(path);
      settings.Load();
      settings.SetInteger("PC", "Remote", n);
      settings.SetString("PC", "Padding", std::string(static_cast<std::size_t>(n % 7) * 500, 'x'));
      if (settings.Save()) return 3;
      SaidSaved();
    }
  }
  if (mode == "replace" && argc == 4) {
    const NewFileKind kind =
        std::strcmp(argv[3], "named") == 0 ? NewFileKind::Named : NewFileKind::Unnamed;
    const auto versions = SaverReplaceVersions();
    for (;;) {
      for (const std::string& v : versions) {
        if (!ReplaceFileSafely(path, v, kind)) return 3;
        SaidSaved();
      }
    }
  }
  if (mode == "record") {
    std::string error;
    auto writer = RecordingWriter::Create(path.string(), &error);
    if (!writer) return 3;
    const std::vector<uint8_t> bytes(300, 0x41);
    for (;;) {
      if (writer->Record(bytes, "127.0.0.1:40000")) return 4;
      SaidSaved();
    }
  }
  std::fprintf(stderr, "saver_child: unknown mode %s\n", argv[1]);
  return 2;
}
