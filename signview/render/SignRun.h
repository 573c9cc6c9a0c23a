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

#include "render/VirtualSign.h"

struct TimedPacket {
  int64_t atMs = 0;  // since the sign started
  std::vector<uint8_t> bytes;
};

// The packets of a run, one per call in time order; nothing after the last.
// A run asks for each packet when its time has come, so a source that
// reads a file holds one packet at a time.
using PacketSource = std::function<std::optional<TimedPacket>()>;

// Packets the command line gives, one every 100 ms from 0.
PacketSource PacketsEvery100Ms(std::vector<std::vector<uint8_t>> packets);

// The longest time between two packets of a recording that a run shows: a
// longer gap is shortened to this, so a run takes time in proportion to
// what it shows.
inline constexpr int64_t kLongestGapMs = 3600 * 1000;

// The times of a recording's packets on the sign's clock: the first at 0,
// each later one after the time recorded between it and the latest before
// it, at most kLongestGapMs; a packet recorded earlier than one before it
// (a clock that went back) comes at the same time as the packet before it.
class RecordedTimes {
public:
  // The time of the next packet, recorded at ms. When its gap was
  // shortened, *gapMs (when given) is set to the recorded gap, else to 0.
  int64_t Next(int64_t ms, int64_t* gapMs = nullptr);

private:
  std::optional<int64_t> latest_;  // the latest recorded ms so far
  int64_t at_ = 0;                 // the time of the packet before
};

struct SignRunSetup {
  VirtualSignSetup sign;
  PacketSource packets;  // none: no packet
  // Ticks from the one that takes the last packet; none: 1 for a picture,
  // the sign's cycle (VirtualSign::CycleTicks) for an animation.
  std::optional<int64_t> ticks;
  bool animation = false;
};

struct SignRunResult {
  int64_t ticks = 0;           // ticks shown in all
  int64_t lastPacketTick = 0;  // the time of the tick that took the last packet
  // False when the sign's first tick read no font file; the run ends there.
  bool fontRead = true;
};

// Runs the sign; onTick gets every tick in order, onLog every log line.
SignRunResult RunSign(const SignRunSetup& setup, const VirtualSign::TickHandler& onTick,
                      const std::function<void(const std::string&)>& onLog = {});
