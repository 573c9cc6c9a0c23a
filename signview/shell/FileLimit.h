#pragma once
// The process's limit of open file descriptors. Every packet connection and
// every port of a wall holds one, and the usual soft limit (often 1024) is
// far below what the system lets a program open: signview raises it to the
// hard limit at start. Nothing in signview limits a descriptor's number
// (no select(); Qt's event dispatcher polls), so any limit is usable.
#include <sys/resource.h>

// The soft limit to raise `current` to: its hard limit, at most kernelMost
// (what the kernel lets a process open, /proc/sys/fs/nr_open), which is
// also what an unlimited hard limit (RLIM_INFINITY) gives; never lower than
// the soft limit already is.
rlim_t RaisedSoftLimit(const rlimit& current, rlim_t kernelMost);

// /proc/sys/fs/nr_open; 1048576 (the kernel's default) when it cannot be
// read.
rlim_t KernelFileLimit();

// Raises the soft limit of RLIMIT_NOFILE to RaisedSoftLimit; left as it
// is when that fails.
void RaiseFileLimit();
