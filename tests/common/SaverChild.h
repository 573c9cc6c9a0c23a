#pragma once
// The kill tests' writers: a separate program (saver_child) that saves a
// file again and again and is killed at a random moment. It is started with
// fork and exec, so nothing of the test process (its threads, the
// sanitizers' allocator locks) is inherited half-held, and it writes one
// byte to standard output after each whole save, so the test kills it only
// once it is saving.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "SaverVersions.h"

// Starts saver_child with args, waits until it reports `atLeast` whole
// saves (a minute at most), lets it save on for `then`, kills it with
// SIGKILL and reaps it. Returns how many saves it reported in all, or -1
// when it could not be started or ended before reporting `atLeast`.
inline int RunSaverUntilKilled(const std::vector<std::string>& args, std::chrono::microseconds then,
                               int atLeast = 1) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::vector<std::string> words{SAVER_CHILD_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, SAVER_CHILD_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return -1;
  }
  int saves = 0;
  char buffer[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (saves < atLeast && std::chrono::steady_clock::now() < deadline) {
    pollfd ready{out[0], POLLIN, 0};
    if (::poll(&ready, 1, 1000) < 0) break;
    if (!(ready.revents & (POLLIN | POLLHUP))) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;  // it ended
    saves += static_cast<int>(n);
  }
  const bool reached = saves >= atLeast;
  if (reached) std::this_thread::sleep_for(then);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) saves += static_cast<int>(n);
  ::close(out[0]);
  return reached ? saves : -1;
}
