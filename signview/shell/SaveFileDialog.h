#pragma once
// Asking the user where to save a file, as the windows' menus do. Tests
// put a chooser of their own in its place.
#include <functional>

#include <QString>

class QWidget;

// The path chosen, or an empty text when the user cancelled.
using SaveFileChooser =
    std::function<QString(const QString& caption, const QString& suggested, const QString& filter)>;

// The system's save dialog over parent, which must outlive the chooser.
SaveFileChooser SaveFileDialog(QWidget* parent);
