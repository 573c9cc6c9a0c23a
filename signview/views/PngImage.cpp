#include "PngImage.h"

#include <QBuffer>
#include <QImage>

namespace {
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

bool WritePngAtomically(const ClientPicture& picture, const QString& path, QString* error,
                        Flush flush) {
  return WritePngAtomically(View(picture), path, error, flush);
}

bool WritePngAtomically(const QImage& picture, const QString& path, QString* error, Flush flush) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) {
    if (error) *error = QStringLiteral("the picture could not be made into a PNG");
    return false;
  }
  const auto failure =
      WriteFileWhole(path.toStdString(), std::string_view(bytes.constData(), bytes.size()), flush);
  if (failure && error) *error = QString::fromStdString(*failure);
  return !failure;
}
