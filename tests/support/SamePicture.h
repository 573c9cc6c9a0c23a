#pragma once
// Compares a picture the engine painted with an image read back from a
// file or a window.
#include <QImage>

#include "ClientPicture.h"

// Whether picture and image have the same size and the same colour at
// every pixel (alpha is not compared).
inline bool SamePicture(const ClientPicture& picture, const QImage& image) {
  if (picture.width != image.width() || picture.height != image.height()) return false;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if ((picture.At(x, y) | 0xFF000000u) != (image.pixel(x, y) | 0xFF000000u)) return false;
  return true;
}
