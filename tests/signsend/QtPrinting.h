/*
 * Gives GoogleTest PrintTo overloads so failed checks on Qt values print readable text: strings
 * quoted, string lists in braces with each item quoted, byte arrays as space-separated hex, sizes
 * as WxH, rectangles as x,y WxH.
 */
#pragma once
// Lets GoogleTest show the Qt values of failed checks.
#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '{';
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i > 0) *out << ", ";
    // Goes through the QString overload, so each item is quoted and an empty string still shows as
    // "".
    PrintTo(texts[i], out);
  }
  *out << '}';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
  *out << bytes.toHex(' ').toStdString();
}

inline void PrintTo(const QSize& size, std::ostream* out) {
  *out << size.width() << 'x' << size.height();
}

// A rectangle at 10,20 of 30 by 40 prints as "10,20 30x40".
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
