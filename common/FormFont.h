#pragma once
// The font of the programs' windows, whose controls keep the sizes they
// were laid out for.
#include <QFont>
#include <QString>

// family at 11 pixels (8 points), or, where it is not installed, Liberation
// Sans at the same size: Arial's metric twin, and the free font nearest to
// Tahoma's widths too (DejaVu Sans runs about a tenth wider and would crowd
// the fixed-size controls).
QFont FormFont(const QString& family);
