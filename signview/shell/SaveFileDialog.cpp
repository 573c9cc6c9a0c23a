/*
 * Wraps Qt's blocking save-file dialog in a chooser that captures the parent widget.
 */
#include "SaveFileDialog.h"

#include <QFileDialog>

SaveFileChooser SaveFileDialog(QWidget* parent) {
  return [parent](const QString& caption, const QString& suggested, const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
  };
}
