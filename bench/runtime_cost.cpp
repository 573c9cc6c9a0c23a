// What one more sign costs a process: N sign runtimes side by side, each on
// a free port with its engine running and its settings kept in memory.
// After the signs have run for a while it prints, per sign, the memory,
// threads and file descriptors they added and the CPU time they took.
//
//   runtime_cost [SIGNS [SECONDS]]     (default 100 signs, 5 s)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTimer>

#include "SignRuntime.h"

namespace {

// Settings that live and die with the sign: the defaults.
class MemoryStore : public SettingsStore {
public:
  std::optional<std::string> Load(SimulatorSettings& settings) override {
    settings = SimulatorSettings{};
    return std::nullopt;
  }
  std::optional<std::string> Save(const SimulatorSettings&) override { return std::nullopt; }
};

// A "Key:   value kB" field of /proc/self/status.
long StatusField(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  return 0;
}

long OpenFiles() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Figures {
  long rssKb, threads, files;
};
Figures Now() { return {StatusField("VmRSS"), StatusField("Threads"), OpenFiles()}; }

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int signs = argc > 1 ? std::atoi(argv[1]) : 100;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);

  const Figures before = Now();
  std::vector<std::unique_ptr<SignRuntime>> runtimes;
  for (int i = 0; i < signs; ++i) {
    auto sign = std::make_unique<SignRuntime>(std::make_unique<MemoryStore>());
    sign->LoadSettings();
    if (auto error = sign->Listen(0)) {
      std::fprintf(stderr, "sign %d cannot listen: %s\n", i, qPrintable(*error));
      return 1;
    }
    sign->StartEngine();
    runtimes.push_back(std::move(sign));
  }
  // The first second lets every engine start; the rest is measured.
  QTimer::singleShot(1000, &app, &QCoreApplication::quit);
  app.exec();
  const double cpuStart = CpuSeconds();
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  const double cpu = CpuSeconds() - cpuStart;
  const Figures after = Now();
  uint64_t ticks = 0;
  for (auto& sign : runtimes)
    if (auto snapshot = sign->State().Latest()) ticks += snapshot->tick;
  for (auto& sign : runtimes) sign->Stop();

  std::printf(
      "%d signs, %d s: per sign %.0f kB memory, %.1f threads, %.1f file descriptors, "
      "%.2f %% of a core; %.1f ticks a second each\n",
      signs, seconds, double(after.rssKb - before.rssKb) / signs,
      double(after.threads - before.threads) / signs, double(after.files - before.files) / signs,
      100.0 * cpu / seconds / signs, double(ticks) / signs / (seconds + 1));
  return 0;
}
