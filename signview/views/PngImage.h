#pragma once
// PNG files and bytes of window pictures.
#include <QByteArray>
#include <QImage>
#include <QString>

#include "ClientPicture.h"
#include "SafeReplace.h"

QByteArray EncodePng(const ClientPicture& picture);

// Writes the picture as PNG whole (WriteFileWhole: the old file or the new
// one, never a part; no folder made). Returns false (with the reason in
// error) when the file cannot be written.
bool WritePngAtomically(const ClientPicture& picture, const QString& path, QString* error,
                        Flush flush = Flush::ToDisk);
bool WritePngAtomically(const QImage& picture, const QString& path, QString* error,
                        Flush flush = Flush::ToDisk);
