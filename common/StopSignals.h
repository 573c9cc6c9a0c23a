#pragma once
// Turns SIGINT and SIGTERM into a Qt signal on the main thread, so a
// terminal's Ctrl+C or a system shutdown closes the program as the user
// would rather than killing it mid-write. The notice comes in whatever
// event loop runs, a modal dialog's too.
#include <QObject>

class QSocketNotifier;

class StopSignals : public QObject {
  Q_OBJECT
public:
  // Installs the handlers; one object per program.
  explicit StopSignals(QObject* parent = nullptr);
  ~StopSignals() override;

signals:
  void stopRequested();

private:
  QSocketNotifier* notifier_ = nullptr;
};

// Rejects (or closes) every modal dialog open, innermost first, so that
// each one's own event loop ends and the code that opened it goes on: a
// program asked to stop is not held by a question nobody will answer.
void EndModalDialogs();
