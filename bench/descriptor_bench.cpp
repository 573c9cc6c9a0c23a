// What the HTTP server's look at the process's file descriptors costs: one
// count of /proc/self/fd (and the decision built on it) with this many
// descriptors open besides the benchmark's own few.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "OpenDescriptors.h"

namespace {

// Opens n descriptors (on /dev/null) for the length of a benchmark.
class OpenFiles {
public:
  explicit OpenFiles(int n) {
    for (int i = 0; i < n; ++i) fds_.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  }
  ~OpenFiles() {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

private:
  std::vector<int> fds_;
};

void RaiseLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
}

void BM_OpenDescriptorCount(benchmark::State& state) {
  RaiseLimit();
  OpenFiles open(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(OpenDescriptorCount());
  state.counters["open"] = static_cast<double>(OpenDescriptorCount());
}
BENCHMARK(BM_OpenDescriptorCount)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000);

void BM_DescriptorToSpare(benchmark::State& state) {
  RaiseLimit();
  OpenFiles open(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(DescriptorToSpare(1));
}
BENCHMARK(BM_DescriptorToSpare)->Arg(10)->Arg(1000);

}  // namespace
