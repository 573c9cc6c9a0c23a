#pragma once
// One run of an offline sign for a picture or an animation: packets at
// their times, then the sign left running for a number of ticks, every
// tick's snapshot handed on as it is shown.
//
// Time line: the sign starts at 0 and ticks every 100 ms; packets are
// delivered at their times (a packet at t is taken by the first tick at or
// after t). The run ends after `ticks` ticks counted from the tick that
// takes the last packet (from the first tick when there is none), so its
// ticks are 0, 100, …, T + (ticks − 1) × 100, where T is that tick.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OfflineSign.h"
#include "PacketRecording.h"

struct TimedPacket {
  int64_t atMs = 0;  // since the sign started
  std::vector<uint8_t> bytes;
};

// Packets the command line gives, one every 100 ms from 0.
std::vector<TimedPacket> PacketsEvery100Ms(const std::vector<std::vector<uint8_t>>& packets);

// A recording's packets at their recorded times, moved so the first comes
// at 0; a packet recorded earlier than the one before it (a clock that went
// back) comes at the same time as that one.
std::vector<TimedPacket> PacketsOfRecording(const Recording& recording);

struct SignRunSetup {
  OfflineSignSetup sign;
  std::vector<TimedPacket> packets;  // in time order
  // Ticks from the one that takes the last packet; none: 1 for a picture,
  // the sign's cycle (OfflineSign::CycleTicks) for an animation.
  std::optional<int64_t> ticks;
  bool animation = false;
};

struct SignRunResult {
  int64_t ticks = 0;           // ticks shown in all
  int64_t lastPacketTick = 0;  // the time of the tick that took the last packet
};

// Runs the sign; onTick gets every tick in order, onLog every log line.
SignRunResult RunSign(const SignRunSetup& setup, const OfflineSign::TickHandler& onTick,
                      const std::function<void(const std::string&)>& onLog = {});
