/*
 * Implements the engine's platform with no outside effects. RunOnMain runs the step at once on the
 * calling thread. Logging, window sizing and presenting do nothing, Sleep returns at once, and Now
 * always gives the same time. StartThread only keeps each thread in started, for the fuzzer to
 * step and clear.
 */
#pragma once
// A platform for the fuzzers: hand-offs inline, a fixed clock, no waiting,
// and moving-text threads kept for the fuzzer to step by hand.
#include <unistd.h>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "EnginePlatform.h"
#include "Thread.h"

class FuzzPlatform : public EnginePlatform {
public:
  DisplayChoices choices{"96", "10", "1", false};
  DeviceParameters parameters;
  PacketMailbox mailbox;
  std::vector<std::string> fontDirectories{ExecutableDirectory()};
  std::vector<std::shared_ptr<Thread>> started;

  bool RunOnMain(const std::function<void()>& step) override {
    step();
    return true;
  }
  DisplayChoices ReadDisplayChoices() override { return choices; }
  DeviceParameters& Parameters() override { return parameters; }
  void AppendLog(LogKind, const std::string&) override {}
  PacketMailbox& Mailbox() override { return mailbox; }
  void SizeWindow(int, int) override {}
  void Present(const ClientPicture&) override {}
  LocalDateTime Now() override { return {2026, 12, 11, 23, 59, 58}; }
  void Sleep(int) override {}
  void StartThread(std::shared_ptr<Thread> thread) override {
    started.push_back(std::move(thread));
  }
  std::vector<std::string> FontDirectories() override { return fontDirectories; }

  static std::string ExecutableDirectory() {
    char path[PATH_MAX];
    // readlink writes no closing NUL, so one byte is kept back and the string is built from the
    // length n; on failure the current folder "." is used.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string s(path, static_cast<std::size_t>(n));
    // Keeps the part before the last slash: /a/b/fuzzer gives /a/b.
    return s.substr(0, s.rfind('/'));
  }
};
