#pragma once
// The sign as a PNG file (signview --headless --snapshot FILE), rewritten
// with the window's picture of every tick that changed it (the runtime's
// tickShown). Whole after a kill, but not flushed to the disk each time.
// A failure to write is said once on err, not every tick, until a write
// succeeds again.
#include <cstdio>

#include <QObject>
#include <QString>

#include "EngineSnapshot.h"

class SnapshotFileView : public QObject {
  Q_OBJECT
public:
  // err must outlive the view.
  SnapshotFileView(QString path, std::FILE* err, QObject* parent = nullptr);

  // A tick that changed the picture.
  void Show(const EngineSnapshot& snapshot);

private:
  QString path_;
  std::FILE* err_;
  QString lastError_;  // the last failure to write the file
};
