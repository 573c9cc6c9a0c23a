#pragma once
// The sign in a terminal (signview --headless --terminal), following its
// ticks and its log. When out is a terminal, the sign is redrawn at every
// change of its picture, of its log and of the terminal's width, with the
// start line and the last log lines under it, each cut to the width; the
// log lines go nowhere else. Otherwise (a file, a pipe) it writes plain
// frames without control codes: each picture that differs from the last
// one written, between the log lines, which the front writes.
#include <cstdio>
#include <deque>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

#include "EngineSnapshot.h"

class SignRuntime;

class TerminalView : public QObject {
  Q_OBJECT
public:
  // Follows runtime's ticks and log from now on; runtime and out must
  // outlive the view.
  TerminalView(SignRuntime& runtime, std::FILE* out, QObject* parent = nullptr);
  // Closes the view.
  ~TerminalView() override;

  // Whether out is a terminal: the log lines are then the view's.
  bool OnTerminal() const { return onTerminal_; }

  // Clears the terminal for the sign, and follows its width from now on.
  void Open();
  // The start line under the sign; the sign is drawn from now on.
  void SetStartLine(const QString& line);
  // On a terminal: the colours reset and the cursor shown again, below the
  // sign. Runs once, after the sign's last log lines.
  void Close();

private:
  void ShowTick(const EngineSnapshot& snapshot);
  void ShowLines(const QStringList& lines);
  void Draw(const EngineSnapshot& snapshot);
  // The terminal's columns (0: unknown, as a new pseudo-terminal says).
  int Width() const;

  SignRuntime& runtime_;
  std::FILE* out_;
  bool onTerminal_;
  bool drawing_ = false;
  bool closed_ = false;
  QString startLine_;
  std::deque<QString> recentLines_;  // shown under the sign
  int width_ = 0;                    // the columns at the last frame (0: unknown)
  std::string lastPlainFrame_;       // into a file or pipe
};
