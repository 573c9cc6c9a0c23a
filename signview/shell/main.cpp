// signview: the Lumidot sign simulator. Without options it opens its
// windows; with --headless it runs without one; --explain explains packets
// (see --help).
#include <cstdio>
#include <exception>
#include <variant>

#include <QApplication>
#include <QMessageBox>

#include "ExplainProgram.h"
#include "FileLimit.h"
#include "HeadlessProgram.h"
#include "PacketRecording.h"
#include "RenderCommand.h"
#include "RenderOptions.h"
#include "SameFile.h"
#include "SettingsFile.h"
#include "SettingsStore.h"
#include "SignviewOptions.h"
#include "SignviewProgram.h"
#include "StopSignals.h"
#include "WallProgram.h"

namespace {

// The settings file: --settings, or signview.INI of the program.
std::unique_ptr<SettingsStore> ProgramSettings(const SignviewOptions& options) {
  return SignviewSettingsStore(options.settings.toStdString());
}

QStringList Arguments(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// What the recording path would destroy, as the message names it: the
// wall file, or the settings file the program reads and writes (--settings,
// or the usual one beside the program or in the configuration folder).
// Nothing when it is a file of its own.
std::optional<std::string> RecordingClash(const SignviewOptions& options) {
  const std::string record = options.record.toStdString();
  if (!options.wall.isEmpty()) {
    if (IsSameFile(record, options.wall.toStdString()))
      return "the wall file (--wall " + options.wall.toStdString() + ")";
    return std::nullopt;
  }
  if (!options.settings.isEmpty()) {
    if (IsSameFile(record, options.settings.toStdString()))
      return "the settings file (--settings " + options.settings.toStdString() + ")";
    return std::nullopt;
  }
  const SettingsFile usual = SignviewSettingsFile({});
  for (const std::string& path : {usual.Path(), usual.ReadPath()})
    if (IsSameFile(record, path)) return "the settings file in use (" + path + ")";
  return std::nullopt;
}

// The recording of --record, made (or emptied) before anything runs.
// Nothing when the option is not given; a file that cannot be written, or
// one that is the wall or settings file, ends the program with exit code 2
// and leaves every file as it was.
std::unique_ptr<RecordingWriter> OpenRecording(const SignviewOptions& options, bool* failed) {
  *failed = false;
  if (options.record.isEmpty()) return nullptr;
  if (const auto clash = RecordingClash(options)) {
    std::fprintf(stderr, "signview: --record %s is %s; a recording would overwrite it\n",
                 qPrintable(options.record), clash->c_str());
    *failed = true;
    return nullptr;
  }
  std::string error;
  auto recorder = RecordingWriter::Create(options.record.toStdString(), &error);
  if (!recorder) {
    std::fprintf(stderr, "signview: --record: cannot write %s\n", error.c_str());
    *failed = true;
  }
  return recorder;
}

// Runs a started window-less program (one sign, or a wall) until a stop
// signal; Stop's result is the exit code. A start that failed ends the
// program at once with its message and exit code (for a wall: 2 for a
// refused wall file, 1 for a port that cannot be opened).
template <typename Program>
int RunUntilStopped(QCoreApplication& app, Program& program,
                    const std::optional<SignRuntime::StartError>& failure) {
  if (failure) {
    std::fprintf(stderr, "signview: %s\n", qPrintable(failure->message));
    program.Stop();
    return failure->exitCode;
  }
  StopSignals stopSignals;
  QObject::connect(&stopSignals, &StopSignals::stopRequested, &app,
                   [&] { app.exit(program.Stop()); });
  return app.exec();
}

int RunHeadless(int argc, char* argv[], const SignviewOptions& options,
                std::unique_ptr<RecordingWriter> recorder) {
  QCoreApplication app(argc, argv);
  HeadlessProgram program(ProgramSettings(options), options);
  program.Runtime().Record(std::move(recorder));
  return RunUntilStopped(app, program, program.Start());
}

// signview --headless --wall FILE.
int RunWall(int argc, char* argv[], const SignviewOptions& options,
            std::unique_ptr<RecordingWriter> recorder) {
  QCoreApplication app(argc, argv);
  WallProgram program(options);
  return RunUntilStopped(app, program, program.Start(std::move(recorder)));
}

int RunWindows(int argc, char* argv[], const SignviewOptions& options,
               std::unique_ptr<RecordingWriter> recorder) {
  QApplication app(argc, argv);
  // The program ends when the main window closes, whatever else is open.
  app.setQuitOnLastWindowClosed(false);
  try {
    SignviewProgram program(ProgramSettings(options), options);
    program.Runtime().Record(std::move(recorder));
    // exit, not quit: quit asks every window to close again, and ends
    // nothing while one refuses.
    QObject::connect(
        &program, &SignviewProgram::finished, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &program,
                     &SignviewProgram::RequestStop);
    program.Start();
    return app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("signview"), QString::fromLocal8Bit(e.what()));
  } catch (...) {
    QMessageBox::critical(nullptr, QStringLiteral("signview"), QString());
  }
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // signview --render OUT …: a picture file, without a window or a port.
  if (const std::vector<std::string> args(argv + 1, argv + argc); IsRenderCommand(args))
    return RunRenderCommand(args, stdout, stderr);
  // --explain needs no port, window or Qt application.
  if (explain::IsExplainCommand(argc, argv)) return explain::ExplainMain(argc, argv);
  const CommandLine command = ParseSignviewOptions(Arguments(argc, argv));
  if (const auto* exit = std::get_if<CommandLineExit>(&command)) {
    std::fprintf(exit->code == 0 ? stdout : stderr, "%s\n", qPrintable(exit->text));
    return exit->code;
  }
  const auto& options = std::get<SignviewOptions>(command);
  bool unwritable = false;
  auto recorder = OpenRecording(options, &unwritable);
  if (unwritable) return 2;
  RaiseFileLimit();
  if (!options.wall.isEmpty()) return RunWall(argc, argv, options, std::move(recorder));
  return options.headless ? RunHeadless(argc, argv, options, std::move(recorder))
                          : RunWindows(argc, argv, options, std::move(recorder));
}
