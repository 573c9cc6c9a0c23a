/*
 * Runs a program as a child process and collects its output. Standard output goes to a pipe or a
 * pseudo-terminal, and standard error to a pipe. The constructor builds argv, sets up the
 * descriptors, forks and hands the read ends to a reader thread. Read appends under mutex_ and
 * notifies changed_, which the Wait methods block on. WaitForExit reaps the child and joins the
 * reader; the destructor kills and reaps a child still running, then joins. StartHeadless starts
 * the program this way and tries again while its packet port was taken.
 */
#include "SignviewChild.h"

#include <sys/ioctl.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <regex>

#include "LoopbackClient.h"

SignviewChild::SignviewChild(const std::string& exe, const std::vector<std::string>& arguments,
                             std::optional<rlimit> fileLimit, bool outputOnTerminal) {
  // argv points into the strings of args, so args must stay unchanged until execv.
  std::vector<std::string> args = {exe};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  if (outputOnTerminal) {
    // The terminal's master side is read like the pipe's; the child writes
    // to its slave side. No line-end translation, so the bytes are the
    // program's own.
    out[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // On any failure before fork the constructor returns with pid_ at -1, so Running() is false
    // and WaitForExit returns -1.
    if (out[0] < 0 || ::grantpt(out[0]) != 0 || ::unlockpt(out[0]) != 0) return;
    out[1] = ::open(::ptsname(out[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (out[1] < 0) return;
    terminal_ = out[0];
    termios mode{};
    ::tcgetattr(out[1], &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(out[1], TCSANOW, &mode);
  } else if (::pipe2(out, O_CLOEXEC) != 0) {
    return;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec. A test that
    // crashes takes its signview with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent that died before prctl would never send the death signal, so the child compares
    // with the pid taken before fork and gives up.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Set only in the child just before exec, so the test process keeps its own limit.
    if (fileLimit) ::setrlimit(RLIMIT_NOFILE, &*fileLimit);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's copies of the write ends are closed first, fork or not: while the parent held
  // them, the reader would never see an end of stream.
  if (pid_ < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return;
  }
  reader_ = std::thread([this, o = out[0], e = err[0]] { Read(o, e); });
}

SignviewChild::~SignviewChild() {
  // Killed before the join, because the reader ends only when both of the child's streams have
  // closed.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

bool SignviewChild::SetTerminalSize(int columns, int lines) {
  if (terminal_ < 0) return false;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(lines);
  return ::ioctl(terminal_, TIOCSWINSZ, &size) == 0;
}

void SignviewChild::Read(int outFd, int errFd) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  // Counts descriptors not yet at their end; the loop ends when both are.
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& p : fds) {
      // POLLHUP and POLLERR lead to a read too, so a closed stream is counted out; poll ignores a
      // descriptor set to -1.
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      // A terminal's master side reads EIO once the child has closed it.
      const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      // Zero is end of stream and a negative result an error; either way this descriptor is done.
      if (n <= 0) {
        ::close(p.fd);
        p.fd = -1;
        --open;
        continue;
      }
      std::lock_guard lock(mutex_);
      if (p.fd == errFd) {
        err_.append(buffer, static_cast<std::size_t>(n));
      } else {
        out_.append(buffer, static_cast<std::size_t>(n));
        // lineStart_ marks the unfinished line. For example, out_ "ab\ncd" with lineStart_ 0
        // pushes "ab" and sets lineStart_ to 3, and "cd" waits for its newline.
        for (std::size_t end; (end = out_.find('\n', lineStart_)) != std::string::npos;) {
          outLines_.push_back(out_.substr(lineStart_, end - lineStart_));
          lineStart_ = end + 1;
        }
      }
      // Wakes every waiter, and each checks its own predicate again.
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // Lets WaitForStartLine stop early when the output ended without a start line.
  ended_ = true;
  changed_.notify_all();
}

std::string SignviewChild::Out() const {
  std::lock_guard lock(mutex_);
  return out_;
}

SignviewChild::Lines SignviewChild::OutLines() const {
  std::lock_guard lock(mutex_);
  return outLines_;
}

std::string SignviewChild::Err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool SignviewChild::WaitForOut(const std::function<bool(const Lines&)>& done,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // done runs with mutex_ held, so it must not call Out, OutLines or Err.
  return changed_.wait_for(lock, timeout, [&] { return done(outLines_); });
}

bool SignviewChild::WaitForErr(const std::function<bool(const std::string&)>& done,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(err_); });
}

int SignviewChild::WaitForExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  pid_t ended = 0;
  // Polls every 5 ms with WNOHANG so the timeout holds. waitpid gives 0 while the child runs, the
  // pid once reaped and -1 on error.
  while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (ended != pid_) return -1;  // still running: the destructor kills it
  // Once reaped, the destructor must not signal this pid again.
  pid_ = -1;
  if (reader_.joinable()) reader_.join();  // the pipes close with the child
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SignviewChild::Stop(int signal, std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  return WaitForExit(timeout);
}

bool SignviewChild::WaitForStartLine(bool withHttp, std::chrono::milliseconds timeout) {
  // Group 1 is the packet port and group 2 the HTTP port. The HTTP form needs the closing newline,
  // so a line written only in part does not match.
  static const std::regex kWithHttp(R"(packets on port (\d+); the sign on http://[^ ]+:(\d+)/\n)");
  static const std::regex kWithoutHttp(R"(packets on port (\d+)[;\n])");
  const std::regex& startLine = withHttp ? kWithHttp : kWithoutHttp;
  std::smatch match;
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout,
                    [&] { return ended_ || std::regex_search(err_, match, startLine); });
  // Searched again because the wait may have ended on ended_ or the timeout.
  if (!std::regex_search(err_, match, startLine)) return false;
  packetPort_ = static_cast<uint16_t>(std::stoi(match[1]));
  if (withHttp) httpPort_ = static_cast<uint16_t>(std::stoi(match[2]));
  return true;
}

std::unique_ptr<SignviewChild> StartHeadless(const std::string& exe,
                                             const std::string& settingsPath,
                                             const std::vector<std::string>& options, bool withHttp,
                                             std::optional<rlimit> fileLimit,
                                             bool outputOnTerminal) {
  constexpr int kAttempts = 3;
  std::unique_ptr<SignviewChild> child;
  // Each attempt takes a fresh FreePort. Only the "cannot listen for packets" message leads to
  // another try, and assigning a new child destroys, and so kills, the one before.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::vector<std::string> arguments = {"--headless", "--settings", settingsPath, "--port",
                                          std::to_string(FreePort())};
    if (withHttp) arguments.insert(arguments.end(), {"--http", "0"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    child = std::make_unique<SignviewChild>(exe, arguments, fileLimit, outputOnTerminal);
    if (child->WaitForStartLine(withHttp, std::chrono::seconds(30))) break;
    child->WaitForExit(std::chrono::seconds(2));  // the whole of its message
    if (child->Err().find("cannot listen for packets") == std::string::npos) break;
  }
  return child;
}
