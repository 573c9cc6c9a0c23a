#pragma once
// An engine platform with no program around it: the thread that asks for a
// hand-off plays the main thread, so steps run at once where they are
// asked for, and the display choices, device parameters, mailbox, log and
// font folders are plain members. It paints nowhere, does not wait, and
// runs no worker (a moving section is started but never stepped), which is
// all the explaining sign needs; the virtual-clock sign and the tests
// build on it and add a clock and a scheduler of their own.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "EnginePlatform.h"
#include "SignGeometry.h"

class InlinePlatform : public EnginePlatform {
public:
  // The smallest sign, the first item of each list.
  DisplayChoices choices{std::string(kColumnItems[0]), std::string(kLineItems[0]),
                         std::string(kRowItems[0]), false};
  DeviceParameters parameters;
  PacketMailbox mailbox;
  std::vector<std::string> fontDirectories;  // empty: no font is found
  // Once set, hand-offs return false without running, as a program that
  // is shutting down answers them.
  std::atomic<bool> shuttingDown{false};
  // The last client size the engine asked for.
  int clientWidth = 0, clientHeight = 0;
  // The sign's local time; none: the computer's.
  std::optional<LocalDateTime> clock;

  // Called with every log line as it is appended, on the appending thread.
  std::function<void(const std::string&)> onLog;

  // The log lines appended so far, oldest first.
  std::vector<std::string> Log();
  // Forgets the log lines appended so far.
  void ClearLog();

  bool RunOnMain(const std::function<void()>& step) override;
  DisplayChoices ReadDisplayChoices() override { return choices; }
  DeviceParameters& Parameters() override { return parameters; }
  void AppendLog(LogKind kind, const std::string& line) override;
  PacketMailbox& Mailbox() override { return mailbox; }
  void SizeWindow(int clientWidth, int clientHeight) override;
  void Present(const ClientPicture&) override {}
  LocalDateTime Now() override;
  void Sleep(int) override {}
  void StartThread(std::shared_ptr<Thread>) override {}
  std::vector<std::string> FontDirectories() override { return fontDirectories; }

private:
  std::mutex logMutex_;
  std::vector<std::string> log_;
};
