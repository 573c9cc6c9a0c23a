/*
 * Compares a rendered PNG or GIF against a golden file. The golden file is read up to
 * kMaxGoldenBytes, and both files are decoded into lists of pictures with durations. They are
 * compared frame by frame: size first, then pixels through DiffPictures, then duration, and
 * finally frame count. The first difference is written as one line on err. A pixel difference also
 * writes a marked PNG at DiffPath(out). The result is 0 only when everything matches.
 */
#include "ExpectGolden.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include <QByteArray>

#include "GifDecode.h"
#include "PngImage.h"
#include "SafeReplace.h"

namespace {

// One picture of a file, with its duration (0 for a PNG).
struct Shown {
  ClientPicture picture;
  int delayMs = 0;
};

// A GIF that decodes to no frames counts as unreadable. A PNG becomes one picture with delay 0,
// decoded with kMaxGifPixels as its pixel bound.
std::optional<std::vector<Shown>> Decode(const std::string& bytes, bool gif) {
  std::vector<Shown> shown;
  if (gif) {
    const auto movie = DecodeGif(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!movie || movie->frames.empty()) return std::nullopt;
    for (const GifFrame& frame : movie->frames) shown.push_back({frame.picture, frame.delayMs});
    return shown;
  }
  auto picture =
      DecodePng(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), kMaxGifPixels);
  if (!picture) return std::nullopt;
  shown.push_back({std::move(*picture), 0});
  return shown;
}

// The whole file, or why not.
std::optional<std::string> ReadGolden(const std::string& path, std::string* why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *why = "cannot be read";
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> chunk(1 << 16);
  // The loop goes on while a full chunk was read or a short last read left gcount() bytes. The
  // size check after each append stops once the limit is passed, so at most one chunk beyond it is
  // held.
  while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount()) {
    bytes.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    if (static_cast<long>(bytes.size()) > kMaxGoldenBytes) {
      *why = "is larger than " + std::to_string(kMaxGoldenBytes / (1024 * 1024)) + " MiB";
      return std::nullopt;
    }
  }
  // Reaching end of file sets eof and fail, which is normal here. Only bad() counts as a read
  // error.
  if (file.bad()) {
    *why = "cannot be read";
    return std::nullopt;
  }
  return bytes;
}

std::string Size(const ClientPicture& p) {
  return std::to_string(p.width) + " x " + std::to_string(p.height);
}

}  // namespace

std::string DiffPath(const std::string& out) {
  const auto dot = out.find_last_of('.');
  const auto slash = out.find_last_of('/');
  // Both the last dot and the last slash are found, so a dot in a folder name is not taken for an
  // extension. "runs.v2/out" gives "runs.v2/out.diff.png", and "out.gif" gives "out.diff.png".
  const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                               ? out
                               : out.substr(0, dot);
  return stem + ".diff.png";
}

int ExpectGolden(const std::string& out, const std::string& outBytes, const std::string& golden,
                 bool gif, const SignGeometry& sign, std::FILE* err) {
  // A diff of an earlier run would tell of a difference this run has not
  // found: it goes unless this run writes its own.
  const std::string diffPath = DiffPath(out);
  // The result of remove is ignored; usually no earlier diff exists.
  std::remove(diffPath.c_str());
  const auto fail = [&](const std::string& line) {
    std::fprintf(err, "signview: %s\n", line.c_str());
    return 1;
  };
  std::string why;
  const auto goldenBytes = ReadGolden(golden, &why);
  if (!goldenBytes) return fail("--expect " + golden + " " + why);
  const auto expected = Decode(*goldenBytes, gif);
  if (!expected) return fail("--expect " + golden + " is no " + (gif ? "GIF" : "PNG") + " picture");
  const auto shown = Decode(outBytes, gif);
  if (!shown) return fail(out + " could not be read back");

  // Only the frames both files have are compared first. A difference inside them is therefore
  // reported before a difference in count, which is named at frame frames + 1.
  const std::size_t frames = std::min(shown->size(), expected->size());
  for (std::size_t i = 0; i < frames; ++i) {
    const Shown& a = (*shown)[i];
    const Shown& b = (*expected)[i];
    const std::string where = gif ? " in frame " + std::to_string(i + 1) : "";
    // When sizes differ, no pixel comparison is tried and no diff file is written.
    if (a.picture.width != b.picture.width || a.picture.height != b.picture.height)
      return fail(out + " differs from " + golden + where + ": its size is " + Size(a.picture) +
                  ", the golden one's " + Size(b.picture) + "; not compared");
    if (const auto difference = DiffPictures(a.picture, b.picture, sign)) {
      const QByteArray png = EncodePng(difference->marked);
      // Even when the diff file cannot be written, the line still names the difference, and the
      // exit code is 1.
      const auto failure = WriteFileWhole(diffPath, std::string_view(png.constData(), png.size()));
      return fail(out + " differs from " + golden + where + ": " + DescribeDifference(*difference) +
                  (failure ? "; " + diffPath + " cannot be written: " + *failure
                           : "; marked in " + diffPath));
    }
    // Durations are compared only once the pixels match, so a frame that differs in both is
    // reported for its pixels.
    if (a.delayMs != b.delayMs)
      return fail(out + " differs from " + golden + where + ": it lasts " +
                  std::to_string(a.delayMs) + " ms, the golden one " + std::to_string(b.delayMs) +
                  " ms");
  }
  if (shown->size() != expected->size())
    return fail(out + " differs from " + golden + " in frame " + std::to_string(frames + 1) +
                ": it has " + std::to_string(shown->size()) + " frames, the golden one " +
                std::to_string(expected->size()));
  return 0;
}
