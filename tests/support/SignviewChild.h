#pragma once
// The real signview program in a child process, for tests that treat it
// from outside as its users and clients do: its arguments and its
// file-descriptor limit set before it starts, its standard output and
// error collected as they come by a thread of the object's own, and an end
// by a signal. The child dies with the test, even when the test crashes.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class SignviewChild {
public:
  using Lines = std::vector<std::string>;

  // Starts exe with exactly arguments (after the program's name), with
  // RLIMIT_NOFILE set to fileLimit when given, its standard output a pipe
  // or, with outputOnTerminal, a pseudo-terminal (that passes bytes as they
  // are). Waits for nothing.
  SignviewChild(const std::string& exe, const std::vector<std::string>& arguments,
                std::optional<rlimit> fileLimit = {}, bool outputOnTerminal = false);
  // A child still running is killed.
  ~SignviewChild();
  SignviewChild(const SignviewChild&) = delete;
  SignviewChild& operator=(const SignviewChild&) = delete;

  pid_t Pid() const { return pid_; }
  // With its output on a terminal: gives the terminal this size, as a
  // user resizing its window does. False when it cannot.
  bool SetTerminalSize(int columns, int lines);
  // Started, and not yet seen to end.
  bool Running() const { return pid_ > 0; }

  // Standard output so far: whole, and its finished lines, oldest first.
  std::string Out() const;
  Lines OutLines() const;
  // Standard error so far (start line, messages, any sanitizer report).
  std::string Err() const;
  // Waits until done() holds for the standard-output lines (or the whole
  // of standard error), at most timeout; the result is done() at the end.
  bool WaitForOut(const std::function<bool(const Lines&)>& done, std::chrono::milliseconds timeout);
  bool WaitForErr(const std::function<bool(const std::string&)>& done,
                  std::chrono::milliseconds timeout);

  // Waits for the end, at most timeout, and for the last of its output.
  // The exit code, or -1 when it died of a signal, has not ended in time
  // (it still runs then) or never started.
  int WaitForExit(std::chrono::milliseconds timeout);
  // Sends signal and waits for the end, as WaitForExit.
  int Stop(int signal = SIGTERM, std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // For a run with --headless: the ports its start line on standard error
  // names ("…; packets on port P[; the sign on http://ADDRESS:H/]"), 0
  // until WaitForStartLine has found them.
  uint16_t PacketPort() const { return packetPort_; }
  uint16_t HttpPort() const { return httpPort_; }
  bool Started() const { return packetPort_ != 0; }
  // Waits (at most timeout) for the start line, with the HTTP view's port
  // in it when withHttp. False when the child ended or said no such line.
  bool WaitForStartLine(bool withHttp, std::chrono::milliseconds timeout);

private:
  void Read(int outFd, int errFd);

  pid_t pid_ = -1;
  int terminal_ = -1;  // the terminal's master side, with outputOnTerminal
  uint16_t packetPort_ = 0;
  uint16_t httpPort_ = 0;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_;
  Lines outLines_;
  std::size_t lineStart_ = 0;  // where the unfinished output line begins
  std::string err_;
  bool ended_ = false;  // both pipes closed
};

// signview --headless --settings settingsPath --port <a free port>, with
// --http 0 when withHttp, then options: started and waited for (at most
// 30 s) until its start line names its ports. A packet port that someone
// else takes between the pick and the program's listen is tried again with
// another one. Started() tells whether it runs; Err() why not.
std::unique_ptr<SignviewChild> StartHeadless(const std::string& exe,
                                             const std::string& settingsPath,
                                             const std::vector<std::string>& options = {},
                                             bool withHttp = true,
                                             std::optional<rlimit> fileLimit = {},
                                             bool outputOnTerminal = false);
