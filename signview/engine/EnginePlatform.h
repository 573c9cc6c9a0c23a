#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientPicture.h"
#include "DeviceParameters.h"
#include "EngineSnapshot.h"
#include "LayoutReport.h"
#include "LocalDateTime.h"
#include "LogKind.h"
#include "PacketMailbox.h"

class Thread;

// The main window's display-type choices, as the controls hold them: the
// texts of the three drop-down lists (empty when nothing is chosen) and the
// "Color" check box.
struct DisplayChoices {
  std::string columns;
  std::string lines;
  std::string rows;
  bool color = false;
};

// Everything the display engine needs of the program around it. A live
// sign's is QtPlatform (signview/runtime/: hand-offs to the Qt main thread,
// the computer's clock); the explaining sign of --explain uses
// InlinePlatform (this room: hand-offs run inline), and the virtual-clock
// sign of --render and the tests its kin with a clock of their own.
class EnginePlatform {
public:
  virtual ~EnginePlatform() = default;

  // Runs step on the main thread and waits until it has run; runs it at once
  // when called on the main thread. An exception thrown by step is thrown
  // again to the caller. Returns false without running step once the program
  // is shutting down and the main thread takes no more steps, so a waiting
  // engine can never deadlock the program's end.
  virtual bool RunOnMain(const std::function<void()>& step) = 0;

  // Runs a tick's packet step as RunOnMain does. The step takes the
  // mailbox's packet and does nothing when none waits, so a platform may
  // skip the hand-off then and return true at once; after it has begun to
  // shut down it returns false without running step, as RunOnMain does.
  virtual bool RunPacketStep(const std::function<void()>& step) { return RunOnMain(step); }

  // Main thread only: the display-type choices of the main window.
  virtual DisplayChoices ReadDisplayChoices() = 0;
  // Main thread only: the device parameters, changed by packet commands.
  virtual DeviceParameters& Parameters() = 0;
  // Main thread only: appends one line of the given kind to the sign's log.
  virtual void AppendLog(LogKind kind, const std::string& line) = 0;

  // Any thread: the packet mailbox that the TCP intake fills.
  virtual PacketMailbox& Mailbox() = 0;

  // Engine thread: sets the simulation window's client size in pixels.
  virtual void SizeWindow(int clientWidth, int clientHeight) = 0;
  // Engine thread, once per tick: the finished picture of the window's
  // client area. The platform copies what it keeps; the picture is reused.
  virtual void Present(const ClientPicture& picture) = 0;

  // Engine thread, once per tick: whether the platform wants the picture
  // presented although it has not changed (a window has just begun to
  // keep pictures). Asking clears the wish.
  virtual bool TakePictureRequest() { return false; }
  // Engine thread, once per tick: whether the platform keeps the pictures
  // presented to it. One that keeps none (no window shows the sign) is
  // presented only the pictures it asks for, so painting costs nothing.
  virtual bool WantsPictures() { return true; }

  // Engine thread, at the end of every tick: what the tick showed. Views
  // that look at the sign from outside copy what they need.
  virtual void TickFinished(const EngineSnapshot& snapshot) { (void)snapshot; }

  // Engine thread, once for every packet the engine took, after the layout
  // pass of the tick that took it: the packet's tag and, for a text, what
  // that pass could not show. Never called on a tick that took no packet.
  // The report is reused; the platform copies what it keeps.
  virtual void PacketLaidOut(const LayoutReport& report) { (void)report; }

  // Any thread: the local date and time now.
  virtual LocalDateTime Now() = 0;
  // Any thread: pauses the calling thread.
  virtual void Sleep(int milliseconds) = 0;

  // Starts a worker thread (the moving text) that the engine made.
  virtual void StartThread(std::shared_ptr<Thread> thread) = 0;

  // Folders searched, in order, for the font files (the executable's own
  // folder first, then the installed data folders).
  virtual std::vector<std::string> FontDirectories() = 0;
};
