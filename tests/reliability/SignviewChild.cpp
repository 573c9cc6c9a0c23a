/*
 * Runs signview as a child process for tests and collects what it writes. The constructor starts
 * it headless on a free packet port with HTTP port 0, adds any extra arguments and an optional
 * open-file limit, and starts a reader thread. That thread keeps stdout as whole lines and stderr
 * as one string under mutex_ and wakes waiters on changed_. The constructor then waits up to 30 s
 * for the start line on stderr to learn the ports in use. Stop ends the child with SIGTERM and
 * returns its exit code; the destructor kills whatever is left and joins the reader.
 */
#include "SignviewChild.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>

// Binding to port 0 makes the kernel pick a free port, which getsockname reads back. The socket is
// then closed and the number returned; any failure returns 0.
uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

SignviewChild::SignviewChild(const std::string& exe, const std::string& settingsPath,
                             const std::vector<std::string>& extra,
                             std::optional<rlimit> fileLimit) {
  // The argv pointers point into args, so args must stay alive until execv.
  const std::string port = std::to_string(FreeLoopbackPort());
  std::vector<std::string> args = {exe,          "--headless", "--port", port,
                                   "--settings", settingsPath, "--http", "0"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2], err[2];
  // O_CLOEXEC keeps pipe ends out of the executed program. dup2 below gives the child descriptors
  // 1 and 2 without that flag, so only those survive exec.
  if (::pipe2(out, O_CLOEXEC) != 0) return;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return;
  }
  // Taken before fork so the child can see, after prctl, whether its parent had already died.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec. A test that
    // crashes takes its signview with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // Set only in the child, so the test process keeps its own limit.
    if (fileLimit) ::setrlimit(RLIMIT_NOFILE, &*fileLimit);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Both write ends are closed in the parent first, so the reader gets end of file once the
  // child's copies close.
  if (pid_ < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return;
  }
  // The thread owns both read ends and closes them itself.
  reader_ = std::thread([this, o = out[0], e = err[0]] { Read(o, e); });

  // "signview: …; packets on port P; the sign on http://127.0.0.1:H/"
  static const std::regex kStart(R"(packets on port (\d+); the sign on http://[^:]+:(\d+)/)");
  std::unique_lock lock(mutex_);
  std::smatch match;
  changed_.wait_for(lock, std::chrono::seconds(30),
                    [&] { return ended_ || std::regex_search(err_, match, kStart); });
  // Searched again after the wait, so a timeout or an early end leaves both ports unset.
  if (std::regex_search(err_, match, kStart)) {
    packetPort_ = static_cast<uint16_t>(std::stoi(match[1]));
    httpPort_ = static_cast<uint16_t>(std::stoi(match[2]));
  }
}

// SIGKILL and waitpid reap the child; its pipes then close, which ends Read, so the join cannot
// wait forever.
SignviewChild::~SignviewChild() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

void SignviewChild::Read(int outFd, int errFd) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  // Loops until both pipes have reported end of file or an error.
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (pollfd& p : fds) {
      if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
      // End of file or a read error retires that pipe; poll skips a negative fd from then on.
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
        partialOut_.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0, end;
        // Only whole lines go to out_; a trailing fragment waits in partialOut_ for its newline.
        // For example, "a\nb" adds the line "a" and keeps "b".
        while ((end = partialOut_.find('\n', start)) != std::string::npos) {
          out_.push_back(partialOut_.substr(start, end - start));
          start = end + 1;
        }
        partialOut_.erase(0, start);
      }
      changed_.notify_all();
    }
  }
  std::lock_guard lock(mutex_);
  // Set under the lock so the constructor's wait ends when signview exits without writing its
  // start line.
  ended_ = true;
  changed_.notify_all();
}

SignviewChild::Lines SignviewChild::OutLines() const {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string SignviewChild::Err() const {
  std::lock_guard lock(mutex_);
  return err_;
}

bool SignviewChild::WaitForOut(const std::function<bool(const Lines&)>& done,
                               std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // done is run under the lock each time the reader adds output; returns whether it held within
  // the timeout.
  return changed_.wait_for(lock, timeout, [&] { return done(out_); });
}

int SignviewChild::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  // Checks every 10 ms, up to 3000 times: about 30 s.
  for (int i = 0; i < 3000 && ended == 0; ++i) {
    ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended != pid_) return -1;  // the destructor kills it
  // Cleared so the destructor does not signal a process id that was already reaped.
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
  // A child ended by a signal gives -1, as a timeout does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
