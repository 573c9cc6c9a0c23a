#pragma once
// The engine's platform in the Qt program: hand-offs to the main thread,
// the sign's display choices and parameters, the log, the mailbox, the
// picture and size of the simulation window, the clock and the threads. It
// knows no window: the simulation window and the views follow its signals.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QDateTime>
#include <QImage>
#include <QObject>

#include "EnginePlatform.h"
#include "MainThreadHandOff.h"

class LogSink;
class PacketExplainer;
class SignState;
class SignBodies;
struct SimulatorSettings;

class QtPlatform : public QObject, public EnginePlatform {
  Q_OBJECT
public:
  // Made on the main thread. The engine reads its display choices and
  // parameters from settings; every tick's snapshot goes to state;
  // explainer words each packet the engine took for the log. Every
  // reference must outlive the platform, and every engine thread must have
  // ended before it is destroyed.
  QtPlatform(SimulatorSettings& settings, PacketMailbox& mailbox, LogSink& log, SignBodies& threads,
             SignState& state, PacketExplainer& explainer, QObject* parent = nullptr);

  bool RunOnMain(const std::function<void()>& step) override;
  // Hands the step to the main thread only when the mailbox holds a packet:
  // without one the step would take nothing, so a sign that gets no
  // packets does not wake the main thread on every tick.
  bool RunPacketStep(const std::function<void()>& step) override;
  DisplayChoices ReadDisplayChoices() override;
  DeviceParameters& Parameters() override;
  void AppendLog(LogKind kind, const std::string& line) override;
  PacketMailbox& Mailbox() override;
  void SizeWindow(int clientWidth, int clientHeight) override;
  void Present(const ClientPicture& picture) override;
  void TickFinished(const EngineSnapshot& snapshot) override;
  // The explainer's lines for the packet, after the lines the sign logged
  // for it.
  void PacketLaidOut(const LayoutReport& report) override;
  LocalDateTime Now() override;
  void Sleep(int milliseconds) override;
  void StartThread(std::shared_ptr<Thread> thread) override;
  std::vector<std::string> FontDirectories() override;

  // Sets the sign's clock: from now on it runs on from start, so texts with
  // time and date codes show repeatable values. Main thread.
  void SetClockStart(const QDateTime& start);
  // Any thread: the sign's local time now (the computer's, unless
  // SetClockStart moved it).
  QDateTime LocalNow() const;

  // The program is ending: every waiting and later hand-off returns false,
  // so a step of the engine under way ends at once and the sign's bodies
  // can be taken off the clock without waiting out a tick.
  void Shutdown();

  // Whether Present keeps the pictures (for a window that shows them); off
  // at first, so a sign nobody looks at costs no picture per tick. Turned
  // on, it asks the engine for the picture it shows now, which the engine
  // presents on its next tick even when nothing has changed.
  void SetKeepPictures(bool keep);
  bool TakePictureRequest() override;
  // Whether pictures are kept (SetKeepPictures).
  bool WantsPictures() override { return keepPictures_.load(); }
  // Any thread: the picture of the last tick finished that presented one
  // (a null image before the first) and clears the note that a new one
  // came.
  QImage TakePicture();
  // Forgets the last picture, so a new engine does not show its
  // predecessor's picture.
  void ForgetPicture();
  // Any thread: what the last tick of any engine showed (empty before).
  EngineSnapshot LatestSnapshot() const;

signals:
  // Main thread: an engine asked for this client size of its window.
  void windowSizeRequested(int clientWidth, int clientHeight);
  // Main thread: a tick that presented a new picture has finished (its
  // tickFinished, if any, came first); emitted once until TakePicture is
  // called.
  void pictureChanged();
  // Main thread: a tick has shown a picture other than the one before
  // (EngineSnapshot::shownChanged) and LatestSnapshot holds it or a newer
  // tick. Ticks that finish while one of these waits add none: it finds
  // the newest. Ticks that show the same picture send none.
  void tickFinished();
  // Main thread: a tick has taken a packet (its snapshot's packetTag
  // changed) and SignState::ShownPacket counts it. Sent for ticks whose
  // picture did not change too; ticks that finish while one waits add
  // none.
  void packetShown();

private:
  SimulatorSettings& settings_;
  PacketMailbox& mailbox_;
  LogSink& log_;
  SignBodies& threads_;
  PacketExplainer& explainer_;
  MainThreadHandOff handOff_;

  std::atomic<bool> keepPictures_{false};
  std::atomic<bool> pictureRequested_{false};
  std::mutex pictureMutex_;
  QImage picture_;    // the last finished tick's
  QImage presented_;  // the picture of the tick under way
  std::atomic<bool> pictureNoticed_{false};
  std::atomic<bool> tickNoticed_{false};
  std::atomic<bool> packetNoticed_{false};
  std::atomic<uint64_t> lastPacketTag_{0};  // of the last tick finished
  std::atomic<qint64> clockOffsetMs_{0};
  SignState& state_;
  std::mutex sleepMutex_;
  std::condition_variable sleepWake_;
  bool shutDown_ = false;  // guarded by sleepMutex_
};
