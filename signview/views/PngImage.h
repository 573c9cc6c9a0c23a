#pragma once
// PNG files and bytes of window pictures.
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "ClientPicture.h"
#include "SafeReplace.h"

QByteArray EncodePng(const ClientPicture& picture);
// The picture of PNG bytes as opaque 0xFFRRGGBB pixels; none when they are
// no PNG or its picture has more than maxPixels pixels.
std::optional<ClientPicture> DecodePng(const QByteArray& bytes, long maxPixels);

// Writes the picture as PNG whole (WriteFileWhole: the old file or the new
// one, never a part; no folder made). Returns false (with the reason in
// error) when the file cannot be written.
bool WritePngAtomically(const ClientPicture& picture, const QString& path, QString* error,
                        Flush flush = Flush::ToDisk);
bool WritePngAtomically(const QImage& picture, const QString& path, QString* error,
                        Flush flush = Flush::ToDisk);
