/*
 * Raises the process's soft RLIMIT_NOFILE toward its hard limit, capped by the kernel's nr_open
 * value read from /proc.
 */
#include "FileLimit.h"

#include <algorithm>
#include <cstdio>

rlim_t RaisedSoftLimit(const rlimit& current, rlim_t kernelMost) {
  // No process may open more than the kernel allows, whatever its hard
  // limit says (RLIM_INFINITY included).
  const rlim_t most = std::min(current.rlim_max, kernelMost);
  // An unlimited soft limit, or one already at or above the cap, is kept, so the limit is never
  // lowered.
  return current.rlim_cur != RLIM_INFINITY && current.rlim_cur < most ? most : current.rlim_cur;
}

rlim_t KernelFileLimit() {
  constexpr rlim_t kDefault = 1048576;
  std::FILE* file = std::fopen("/proc/sys/fs/nr_open", "re");
  if (!file) return kDefault;
  unsigned long long value = 0;
  // A missing number or a zero falls back to the default.
  const bool read = std::fscanf(file, "%llu", &value) == 1 && value > 0;
  std::fclose(file);
  return read ? static_cast<rlim_t>(value) : kDefault;
}

void RaiseFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = RaisedSoftLimit(limit, KernelFileLimit());
  if (wanted == limit.rlim_cur) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}
