/*
 * Uses family when installed, else Liberation Sans, always at a pixel size rather than a point
 * size.
 */
#include "FormFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont FormFont(const QString& family) {
  QFont font(QFontDatabase::families().contains(family) ? family
                                                        : QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  return font;
}
