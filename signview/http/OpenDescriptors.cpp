#include "OpenDescriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

rlim_t PacketDescriptorReserve(std::size_t intakes) {
  return std::clamp(static_cast<rlim_t>(intakes), kLeastPacketReserve, kMostPacketReserve);
}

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

bool WithinSpare(long held, rlim_t softLimit, std::size_t intakes) {
  if (held < 0) return false;
  if (softLimit == RLIM_INFINITY) return true;
  const rlim_t reserve = PacketDescriptorReserve(intakes);
  return softLimit >= reserve && static_cast<rlim_t>(held) <= softLimit - reserve;
}

bool WithinSpare(long held, std::size_t intakes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  return WithinSpare(held, limit.rlim_cur, intakes);
}

bool DescriptorToSpare(std::size_t intakes) {
  const long open = OpenDescriptorCount();
  // The count includes the descriptor it was read through, which is
  // closed again: the connection's own is already among the others.
  return open >= 0 && WithinSpare(open - 1, intakes);
}
