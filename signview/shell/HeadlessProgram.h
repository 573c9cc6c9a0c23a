#pragma once
// The window-less front of one sign: the sign runtime with its display
// started at once. Log lines go to standard output; the sign can be watched
// as a PNG file rewritten whenever its picture changes, over HTTP and in
// the terminal. When standard output is no terminal (a file, a pipe),
// --terminal writes plain frames instead, without control codes: each
// picture that differs from the last one written, between the log lines.
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "SignRuntime.h"
#include "SignviewOptions.h"

class HttpView;

class HeadlessProgram : public QObject {
  Q_OBJECT
public:
  // out receives the log lines (or the terminal frames), err the program's
  // own messages; both must outlive the program.
  HeadlessProgram(std::unique_ptr<SettingsStore> store, SignviewOptions options,
                  std::FILE* out = stdout, std::FILE* err = stderr);
  ~HeadlessProgram() override;

  // Reads the settings, applies the options, opens the packet port (and
  // the HTTP view) and starts the engine. Returns why it could not.
  std::optional<QString> Start();

  // Ends the run: the runtime stopped, the remaining log lines written, the
  // settings saved when the run had started. Returns the exit code: 0, or
  // 1 when the settings could not be saved. Runs once.
  int Stop();

  // The sign (a front may record its packets before Start).
  SignRuntime& Runtime() { return runtime_; }

private:
  void ShowLines(const QStringList& lines);
  void ShowTick(const EngineSnapshot& snapshot);
  // The sign, the start line and the recent log lines in the terminal.
  void DrawTerminal(const EngineSnapshot& snapshot);
  // The terminal's columns (0: unknown, as a new pseudo-terminal says).
  int TerminalWidth() const;
  // The start line: what the run is (geometry, ports, the live page).
  QString StartLine();

  SignviewOptions options_;
  std::FILE* out_;
  std::FILE* err_;
  SignRuntime runtime_;
  std::unique_ptr<HttpView> http_;
  quint16 httpPort_ = 0;
  QString startLine_;
  QString snapshotError_;            // the last failure to write the snapshot
  std::deque<QString> recentLines_;  // shown under the sign in the terminal
  bool onTerminal_ = false;          // --terminal on a real terminal
  int terminalWidth_ = 0;            // the terminal's columns at the last frame (0: unknown)
  std::string lastPlainFrame_;       // --terminal into a file or pipe
  bool started_ = false;
  bool stopped_ = false;
};
