/*
 * Renders each shown tick with the window's flash phase and writes it atomically as a PNG,
 * reporting write failures to err without repeating them.
 */
#include "SnapshotFileView.h"

#include "PictureRender.h"
#include "PngImage.h"

SnapshotFileView::SnapshotFileView(QString path, std::FILE* err, QObject* parent)
    : QObject(parent), path_(std::move(path)), err_(err) {}

void SnapshotFileView::Show(const EngineSnapshot& snapshot) {
  const ClientPicture picture = RenderPicture(snapshot, snapshot.flashPhase == 1);
  QString error;
  // A tick before the first picture (no width yet) writes nothing.
  if (picture.width <= 0 || WritePngAtomically(picture, path_, &error, Flush::None)) {
    lastError_.clear();
    return;
  }
  // Only a new message is printed; a success clears lastError_, so the same failure after a
  // recovery is printed again.
  if (error != lastError_) {
    std::fprintf(err_, "signview: cannot write %s: %s\n", qPrintable(path_), qPrintable(error));
    std::fflush(err_);
  }
  lastError_ = error;
}
