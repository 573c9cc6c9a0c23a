/*
 * Converts between ClientPicture pixels and PNG bytes through Qt's image classes. View wraps a
 * picture's pixel buffer as a QImage without copying; both encoding and the atomic file write use
 * it. Decoding checks the size given in the PNG header against a pixel limit before reading, then
 * copies the scan lines into a new picture.
 */
#include "PngImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {
// This QImage uses the picture's own buffer rather than a copy, so the picture must outlive it;
// each line is width × 4 bytes.
QImage View(const ClientPicture& picture) {
  return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                picture.height, picture.width * 4, QImage::Format_RGB32);
}
}  // namespace

QByteArray EncodePng(const ClientPicture& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  View(picture).save(&buffer, "PNG");
  return bytes;
}

std::optional<ClientPicture> DecodePng(const QByteArray& bytes, long maxPixels) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "PNG");
  // The size is read from the head, before any pixel is allocated.
  const QSize size = reader.size();
  // An invalid or empty size, or more than maxPixels, is rejected. The product is taken in long.
  if (!size.isValid() || size.isEmpty() ||
      static_cast<long>(size.width()) * size.height() > maxPixels)
    return std::nullopt;
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  // Converting to RGB32 gives 32-bit scan lines whatever format the file had.
  image = image.convertToFormat(QImage::Format_RGB32);
  ClientPicture picture;
  picture.Resize(image.width(), image.height(), 0);
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      picture.pixels[static_cast<std::size_t>(y) * image.width() + x] = 0xFF000000u | line[x];
  }
  return picture;
}

bool WritePngAtomically(const ClientPicture& picture, const QString& path, QString* error,
                        Flush flush) {
  return WritePngAtomically(View(picture), path, error, flush);
}

bool WritePngAtomically(const QImage& picture, const QString& path, QString* error, Flush flush) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is made in memory first, so a failed encoding leaves the file on disk untouched.
  if (!picture.save(&buffer, "PNG")) {
    if (error) *error = QStringLiteral("the picture could not be made into a PNG");
    return false;
  }
  const auto failure =
      WriteFileWhole(path.toStdString(), std::string_view(bytes.constData(), bytes.size()), flush);
  // WriteFileWhole returns a reason only on failure; that reason is passed on when the caller
  // asked for one.
  if (failure && error) *error = QString::fromStdString(*failure);
  return !failure;
}
