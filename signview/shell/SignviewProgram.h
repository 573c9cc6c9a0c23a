#pragma once
// The windowed front of one sign: the main window and the simulation
// window bound to a sign runtime. The program entry only makes one and
// runs the event loop until finished().
#include <memory>

#include <QObject>

#include "SignRuntime.h"
#include "SignviewOptions.h"
#include "TMainForm.h"
#include "TSimulator.h"

class SignviewProgram : public QObject {
  Q_OBJECT
public:
  // Made on the main thread after the application object: reads the
  // settings from store, puts the options in them as if chosen in the main
  // window, and makes both windows (not shown yet).
  explicit SignviewProgram(std::unique_ptr<SettingsStore> store,
                           const SignviewOptions& options = {});
  // Stops everything (see Stop) before any part is destroyed.
  ~SignviewProgram() override;

  // Shows the main window, which opens the TCP server.
  void Start();

  // Ends the program's work: the simulation window closes and the runtime
  // stops (the main window has written the settings when it closed). Runs
  // once; later calls do nothing.
  void Stop();

  // A stop asked from outside (SIGINT, SIGTERM), whatever dialog is open:
  // the settings are written (the port edit's last valid port if it holds
  // none; settings that cannot be written only get a line on stderr), every
  // modal dialog ends, everything stops and finished() follows at once.
  void RequestStop();

  TMainForm& MainForm() { return *mainForm_; }
  TSimulator& Simulator() { return *simulator_; }
  SignRuntime& Runtime() { return runtime_; }

signals:
  // The main window closed and everything stopped: leave the event loop.
  void finished();

private:
  SignRuntime runtime_;  // first, so the windows go before it
  std::unique_ptr<TSimulator> simulator_;
  std::unique_ptr<TMainForm> mainForm_;
  bool stopped_ = false;
};
