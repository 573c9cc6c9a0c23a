#pragma once
// An engine platform with no program around it: the thread that asks for a
// hand-off plays the main thread, so steps run at once where they are
// asked for, and the display choices, device parameters, mailbox, log and
// font folders are plain members. Renderers and tests build on it and add
// a clock and threads of their own.
#include <atomic>
#include <functional>
#include <mutex>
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

  // Called with every log line as it is appended, on the appending thread.
  std::function<void(const std::string&)> onLog;

  // The log lines appended so far, oldest first.
  std::vector<std::string> Log();

  bool RunOnMain(const std::function<void()>& step) override;
  DisplayChoices ReadDisplayChoices() override { return choices; }
  DeviceParameters& Parameters() override { return parameters; }
  void AppendLog(LogKind kind, const std::string& line) override;
  PacketMailbox& Mailbox() override { return mailbox; }
  void SizeWindow(int clientWidth, int clientHeight) override;
  std::vector<std::string> FontDirectories() override { return fontDirectories; }

private:
  std::mutex logMutex_;
  std::vector<std::string> log_;
};
