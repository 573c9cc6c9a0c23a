#pragma once
// How many file descriptors the process holds, and whether a connection
// that is not a packet's may take one more. Every packet intake of the
// process shares the descriptors with the HTTP view; a reserve of them is
// kept free for the intakes' connections, so no number of HTTP peers stops
// a packet.
//
// The reserve is what the intakes can use, not a share of the limit: the
// descriptors held for good (the intakes' listening ports, the HTTP port,
// the process's own) are counted as held and take nothing from it, so a
// wall whose ports take most of the limit still answers HTTP while enough
// descriptors are free for the reserve and one more. A packet connection
// holds its descriptor only from its accept to its one receive, and a
// sender sends one packet per connection, one after the other: the reserve
// is one connection for each intake, at least kLeastPacketReserve (for one
// sign's senders at once) and at most kMostPacketReserve. Packet
// connections beyond the reserve wait in their intake's backlog until a
// descriptor is free (HTTP connections never hold more than the HTTP
// server's maxConnections): they are taken later, never refused for HTTP.
#include <sys/resource.h>

#include <cstddef>

inline constexpr rlim_t kLeastPacketReserve = 16;
inline constexpr rlim_t kMostPacketReserve = 64;

// Descriptors kept free for the connections of `intakes` packet intakes:
// one each, from kLeastPacketReserve to kMostPacketReserve.
rlim_t PacketDescriptorReserve(std::size_t intakes);

// The process's open file descriptors, counted in /proc/self/fd (the count
// includes the one used to read it); -1 when they cannot be counted, for
// example because every descriptor is taken.
long OpenDescriptorCount();

// Whether a process that holds `held` descriptors (a connection just
// accepted included) leaves PacketDescriptorReserve(intakes) of the soft
// limit softLimit free: held + reserve <= softLimit. Always true without a
// limit (RLIM_INFINITY); false when held is unknown (< 0).
bool WithinSpare(long held, rlim_t softLimit, std::size_t intakes);

// WithinSpare under the process's soft limit now (false when it cannot be
// read).
bool WithinSpare(long held, std::size_t intakes);

// WithinSpare of the descriptors held now, counted; false when they cannot
// be counted.
bool DescriptorToSpare(std::size_t intakes);
