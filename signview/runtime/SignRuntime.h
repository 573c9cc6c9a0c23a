#pragma once
// One simulated sign and everything it runs on: its settings (kept in a
// SettingsStore), its parameter memory, the packet mailbox, the log, the
// TCP intake on its port, the engine's platform, the engine with its
// moving text, and SignState, which views outside the window read.
// A sign starts in one order (Start, or its parts for the windows) and
// stops in one order (Stop). Fronts bind their outputs to it: the windows,
// or standard output and the views, which follow tickShown. Several
// runtimes live side by side in one process, each with its own port and
// store; a runtime starts no thread: its engine and moving text are steps
// on the process's one clock (LiveClock).
//
// Made, used and destroyed on the main thread, whose event loop runs the
// intake, the log's batches and the engine's hand-offs.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QObject>
#include <QString>

#include "EngineSnapshot.h"
#include "LogSink.h"
#include "PacketExplainer.h"
#include "PacketIntake.h"
#include "PacketMailbox.h"
#include "PacketRecording.h"
#include "QtPlatform.h"
#include "SettingsStore.h"
#include "SignHistory.h"
#include "SignState.h"
#include "SimulatorSettings.h"
#include "engine/SignBodies.h"

class Tsiml;

class SignRuntime : public QObject {
  Q_OBJECT
public:
  // What Stop does with the settings.
  enum class FinalWrite {
    kWrite,  // writes them to the store
    kSkip,   // leaves the store alone (the front has written them, or
             // the sign never started)
  };

  // What stopped a start: the step that failed, the program's exit code
  // (2: the settings are refused, 1: the system refused, such as a port
  // that is taken) and the message for standard error after "signview: ".
  struct StartError {
    enum class Step {
      kSettings,     // the settings could not be read, and the plan refuses that
      kDisplayType,  // the settings choose no display type
      kPortNumber,   // the packet port is no port number
      kListen,       // the packet port could not be opened
      kViews,        // the front's views could not open (StartPlan::openViews)
    };
    Step step = Step::kSettings;
    int exitCode = 1;
    QString message;
  };

  // What a start does beyond reading the stored settings.
  struct StartPlan {
    // Puts the command line's choices into the settings just read.
    std::function<void(SimulatorSettings&)> applyOptions;
    // Where the sign's clock starts; none: it runs on the computer's.
    std::optional<QDateTime> clock;
    // Settings that cannot be read: with useDefaults set it is told where
    // they lie and every setting is its default; without it the start is
    // refused (a wall file, checked already, that can no more be read).
    std::function<void(const std::string& unreadablePath)> useDefaults;
    // Port 0 listens on any free port (a wall file allows it); otherwise
    // the port must be a port number.
    bool anyFreePort = false;
    // Opens what the front shows once the packet port is open and before
    // the engine starts (the HTTP view); its error ends the start.
    std::function<std::optional<StartError>()> openViews;
    // Whether the engine starts too; a front that starts several signs
    // together starts their engines once every sign is ready.
    bool startEngine = true;
  };

  // Nothing runs yet and the settings are the defaults until LoadSettings.
  explicit SignRuntime(std::unique_ptr<SettingsStore> store, QObject* parent = nullptr);
  // Stops everything, as Stop(FinalWrite::kSkip) does.
  ~SignRuntime() override;
  SignRuntime(const SignRuntime&) = delete;
  SignRuntime& operator=(const SignRuntime&) = delete;

  // The one start of a sign, in this order: the settings read
  // (Prepare), the display type checked, the packet port opened (OpenPort),
  // the front's views opened, the engine started. Returns what went wrong;
  // then nothing more of the start runs, and Stop(FinalWrite::kSkip) ends
  // what did.
  std::optional<StartError> Start(const StartPlan& plan);
  // The parts of Start, for the windows, which open the port and start the
  // engine when the operator asks. Prepare reads the settings, applies the
  // options and sets the clock (only a refused unreadable store fails).
  std::optional<StartError> Prepare(const StartPlan& plan);
  // Whether the settings choose a display type; an engine started without
  // one ends at once and shows nothing.
  std::optional<StartError> CheckDisplayType() const;
  // Listens on the packet port of Settings() (0 with anyFreePort: any
  // free port).
  std::optional<StartError> OpenPort(bool anyFreePort = false);

  // What the sign is, for the fronts' start lines: "96 columns, 7 lines,
  // 1 row, colour; packets on port 3001" (", colour" only for a colour
  // sign; the port listened on).
  QString Description() const;

  // Reads the settings from the store (the log's switches take effect at
  // once) and puts the store's notes into the log. Returns where the store
  // could not read from (every setting is then its default), else nothing.
  std::optional<std::string> LoadSettings();
  // The settings the sign runs on: the display type the next engine starts
  // with, the packet port to keep, and the parameter memory that commands
  // change while the sign runs.
  SimulatorSettings& Settings() { return settings_; }
  DeviceParameters& Parameters() { return settings_.eeprom; }
  // Writes the settings to the store now and puts the store's notes into
  // the log. Returns why it could not.
  std::optional<std::string> SaveSettings();

  // The log's lines after each packet the engine took: its warnings (on by
  // default) and its pieces, one indented line each (off by default). Each
  // takes effect from the next packet laid out and is kept in Settings().
  void SetShowWarnings(bool on);
  void SetExplainPackets(bool on);

  // Sets the sign's clock: from now on it runs on from start, for the
  // engine's time and date codes and the log's time stamps.
  void SetClockStart(const QDateTime& start);

  // Listens for packets on port (0: any free port). On failure the server
  // listening before stays, and the result is the system's reason.
  std::optional<QString> Listen(quint16 port);

  // Starts an engine on the display type of Settings(), unless one runs.
  // An engine whose display type chooses nothing ends at once, silently.
  // Returns whether it started one.
  bool StartEngine();
  // Asks the engine and its moving text to stop; they end at their next
  // step (Stop takes them off the clock) and Engine() is empty at once.
  void StopEngine();
  // The running engine, or none. An engine that has ended is gone.
  std::shared_ptr<Tsiml> Engine() const { return engine_.lock(); }

  // Ends the sign's work, in this order: the engine and its moving text
  // asked to stop, the hand-offs to the main thread shut, the sign's
  // bodies taken off the clock (each ended), the server closed, the recording ended, the
  // settings written (when write says so and they were loaded), then the
  // last log lines, the save's notes among them, handed on.
  // Runs once; a later call does nothing. Returns why the settings could
  // not be written.
  std::optional<std::string> Stop(FinalWrite write = FinalWrite::kWrite);

  // Records every packet the intake takes into recorder from now on, each
  // line written the moment the packet is taken; a recording before ends.
  // The log says where it records.
  void Record(std::unique_ptr<RecordingWriter> recorder);
  // The same into a recorder that other signs of a wall share: each line
  // names this sign as sign. The recorder lives while any sign holds it.
  void RecordShared(std::shared_ptr<RecordingWriter> recorder, const std::string& sign);
  // Starts recording into the file at path (made anew). Returns why it
  // cannot (the settings file is refused too); a recording before goes on
  // then.
  std::optional<std::string> StartRecording(const std::string& path);
  // Ends the recording, if one runs; the log says how many packets it holds.
  void StopRecording();
  // The file recorded into, or none.
  std::optional<std::string> RecordingPath() const;

  // Whether the sign keeps its last minute in History(); off at first, so
  // a sign nobody looks back at keeps nothing.
  void SetKeepHistory(bool keep);
  // What the sign showed over its last minute, tick by tick.
  SignHistory& History() { return history_; }
  // Main thread: adds to History() the newest tick, whose notice may still
  // be on its way, so an animation asked for now ends with every picture
  // a window shows now.
  void CatchUpHistory();

  PacketIntake& Intake() { return intake_; }
  LogSink& Log() { return log_; }
  QtPlatform& Platform() { return platform_; }
  SignBodies& Threads() { return threads_; }
  // The last tick's snapshot (written by the engine's step at the end of
  // every tick), the recent log lines and the last packets, for views.
  SignState& State() { return state_; }

signals:
  // A tick has shown a picture other than the one before, and snapshot is
  // the newest tick's (State() holds it too): views that draw the picture
  // draw this one, so they all show the same tick. Ticks that show the
  // same picture as the one before send none; State() has every tick.
  void tickShown(const EngineSnapshot& snapshot);
  // A tick has taken a packet: State().ShownPacket() counts it, and
  // State().Latest() holds that tick or a newer one. Sent also when the
  // picture stayed the same; packets taken while one waits add none.
  void packetShown();
  // A recording started or ended.
  void recordingChanged();

private:
  void ShowTick();
  void RecordPacket(const QByteArray& bytes, const QString& peer, const QDateTime& at);

  std::unique_ptr<SettingsStore> store_;
  SimulatorSettings settings_;
  bool loaded_ = false;
  bool stopped_ = false;

  // Declared in the order they are needed; the bodies first, so they are
  // destroyed last.
  SignBodies threads_;
  PacketMailbox mailbox_;
  LogSink log_;
  SignState state_;
  PacketExplainer explainer_{state_.Packets()};
  PacketIntake intake_;
  SignHistory history_;
  bool keepHistory_ = false;
  bool engineRunning_ = false;  // ticks go into the history
  QtPlatform platform_;
  std::weak_ptr<Tsiml> engine_;
  std::shared_ptr<RecordingWriter> recorder_;
  std::string recordSign_;      // the "sign" of each line, or empty
  int64_t recorded_ = 0;        // packets in the recording
  bool recordFailing_ = false;  // the last line could not be written
};
