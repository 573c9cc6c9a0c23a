#include "OpenDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

rlim_t PacketDescriptorReserve(rlim_t softLimit) { return std::max<rlim_t>(16, softLimit / 4); }

long OpenDescriptorCount() {
  // One directory read with a buffer on the stack: no allocation, one
  // descriptor of its own (counted), a few system calls per thousand
  // descriptors.
  const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  alignas(8) char buffer[32768];
  long count = 0;
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0) count = -1;
      break;
    }
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      if (entry->d_name[0] != '.') ++count;
      at += entry->d_reclen;
    }
  }
  ::close(dir);
  return count;
}

bool WithinSpare(long held) {
  rlimit limit{};
  if (held < 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  const rlim_t reserve = PacketDescriptorReserve(limit.rlim_cur);
  return limit.rlim_cur > reserve && static_cast<rlim_t>(held) < limit.rlim_cur - reserve;
}

bool DescriptorToSpare() {
  const long open = OpenDescriptorCount();
  // The count includes the descriptor it was read through, which is
  // closed again: the connection's own is already among the others.
  return open >= 0 && WithinSpare(open - 1);
}
