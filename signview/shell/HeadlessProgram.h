#pragma once
// The window-less front of one sign: the sign runtime with its display
// started at once. Log lines go to standard output; the sign can be watched
// as a PNG file rewritten whenever its picture changes (SnapshotFileView),
// over HTTP (HttpView) and in the terminal (TerminalView), views that this
// front binds to the runtime.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "SignRuntime.h"
#include "SignviewOptions.h"

class HttpView;
class SnapshotFileView;
class TerminalView;

class HeadlessProgram : public QObject {
  Q_OBJECT
public:
  // out receives the log lines (or the terminal frames), err the program's
  // own messages; both must outlive the program.
  HeadlessProgram(std::unique_ptr<SettingsStore> store, SignviewOptions options,
                  std::FILE* out = stdout, std::FILE* err = stderr);
  ~HeadlessProgram() override;

  // Starts the sign (SignRuntime::Start): reads the settings, applies the
  // options, opens the packet port (and the HTTP view) and starts the
  // engine. Returns why it could not, with the program's exit code.
  std::optional<SignRuntime::StartError> Start();

  // Ends the run: the runtime stopped, the remaining log lines written, the
  // settings saved when the run had started. Returns the exit code: 0, or
  // 1 when the settings could not be saved. Runs once.
  int Stop();

  // The sign (a front may record its packets before Start).
  SignRuntime& Runtime() { return runtime_; }

private:
  void ShowLines(const QStringList& lines);
  // The HTTP view (--http) bound to the sign and listening, and the
  // terminal cleared for the sign.
  std::optional<SignRuntime::StartError> OpenViews();
  // The start line: what the run is (geometry, ports, the live page).
  QString StartLine() const;

  SignviewOptions options_;
  std::FILE* out_;
  std::FILE* err_;
  SignRuntime runtime_;
  std::unique_ptr<SnapshotFileView> snapshot_;
  std::unique_ptr<TerminalView> terminal_;
  std::unique_ptr<HttpView> http_;
  QString page_;  // the address of the HTTP view's live page
  bool started_ = false;
  bool stopped_ = false;
};
