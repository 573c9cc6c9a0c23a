#pragma once
// How many file descriptors the process holds, and whether a connection
// that is not a packet's may take one more. Every packet intake of the
// process shares the descriptors with the HTTP view; a reserve of them is
// kept for the intakes, so no number of HTTP peers stops a packet.
#include <sys/resource.h>

// Descriptors the process keeps for its packet intakes under the soft
// limit softLimit: a quarter of them, at least 16.
rlim_t PacketDescriptorReserve(rlim_t softLimit);

// The process's open file descriptors, counted in /proc/self/fd (the count
// includes the one used to read it); -1 when they cannot be counted, for
// example because every descriptor is taken.
long OpenDescriptorCount();

// Whether a process that holds `held` descriptors (a connection just
// accepted included) keeps them below the soft limit less
// PacketDescriptorReserve, so a connection that is not a packet's may stay.
bool WithinSpare(long held);

// WithinSpare of the descriptors held now, counted; false when they cannot
// be counted.
bool DescriptorToSpare();
