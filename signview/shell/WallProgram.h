#pragma once
// The window-less front of a wall of signs (signview --headless --wall
// FILE): one sign runtime per section of the wall file, all in this
// process and its event loop, each listening on its own port with its own
// engine. Every sign's log lines go to one standard output, each prefixed
// "[NAME] "; the wall file is written back when the run ends.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "PacketRecording.h"
#include "SignRuntime.h"
#include "SignviewOptions.h"
#include "WallStore.h"

class WallHttpView;

class WallProgram : public QObject {
  Q_OBJECT
public:
  // Why a run could not start: the message for standard error and the exit
  // code (2: the wall file or the options are refused, 1: the system
  // refused, such as a port that is taken).
  using StartFailure = SignRuntime::StartError;

  // A sign of the wall, as the views see it.
  struct Sign {
    std::string name;
    std::unique_ptr<SignRuntime> runtime;
    WallSignStore* store = nullptr;  // owned by runtime
  };

  // options.wall names the wall file; out receives the log lines, err the
  // program's own messages; both must outlive the program.
  WallProgram(SignviewOptions options, std::FILE* out = stdout, std::FILE* err = stderr);
  ~WallProgram() override;

  // Reads and checks the wall file, makes the signs, records into recorder
  // (when given; one file for all, each line naming its sign), opens every
  // packet port (and the HTTP view of the wall with --http) and starts
  // every engine. On a failure nothing runs.
  std::optional<StartFailure> Start(std::shared_ptr<RecordingWriter> recorder = nullptr);

  // Ends the run: every engine asked to stop at once, then every sign
  // stopped, the remaining log lines written, and the wall file written
  // once with every sign's settings when the run had started. Returns the
  // exit code: 0, or 1 when the file could not be written. Runs once.
  int Stop();

  const std::vector<Sign>& Signs() const { return signs_; }

private:
  std::optional<StartFailure> MakeSigns();
  void ShowLines(const QByteArray& prefix, const QStringList& lines);

  SignviewOptions options_;
  std::FILE* out_;
  std::FILE* err_;
  std::unique_ptr<WallFileStore> file_;
  std::vector<Sign> signs_;
  std::unique_ptr<WallHttpView> http_;  // destroyed before the signs it shows
  QString page_;                        // the address of the wall's live page
  bool started_ = false;
  bool stopped_ = false;
};
