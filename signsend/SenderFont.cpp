/*
 * Picks Tahoma when the font database lists it, else Liberation Sans, in both cases at 11 pixels.
 */
#include "SenderFont.h"

#include <QFontDatabase>
#include <QStringList>

QFont SenderFont() {
  const QStringList installed = QFontDatabase::families();
  QFont font(installed.contains(QStringLiteral("Tahoma")) ? QStringLiteral("Tahoma")
                                                          : QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  return font;
}
