/*
 * Runs one VirtualSign. Packets are pulled from the source one at a time and delivered at their
 * times, with the font checked after each delivery and after the tick that takes the last packet.
 * The sign then runs for the chosen number of ticks and stops. RecordedTimes maps a recording's
 * times onto the sign's clock.
 */
#include "SignRun.h"

#include <algorithm>

PacketSource PacketsEvery100Ms(std::vector<std::vector<uint8_t>> packets) {
  return [packets = std::move(packets),
          next = std::size_t{0}]() mutable -> std::optional<TimedPacket> {
    if (next == packets.size()) return std::nullopt;
    // Packet n comes at n × 100 ms and is moved out, so each packet is handed on once.
    const auto at = static_cast<int64_t>(next) * kTickMs;
    return TimedPacket{at, std::move(packets[next++])};
  };
}

// Recorded 1000, 2000, 1500, 7202000 give 0, 1000, 1000, 3601000. The 1500 is earlier than the
// latest, so it keeps the previous time. The gap of 7200000 is cut to 3600000 and reported through
// gapMs.
int64_t RecordedTimes::Next(int64_t ms, int64_t* gapMs) {
  if (gapMs) *gapMs = 0;
  if (!latest_) {
    latest_ = ms;
    return at_;
  }
  if (ms > *latest_) {
    const int64_t gap = ms - *latest_;
    if (gap > kLongestGapMs && gapMs) *gapMs = gap;
    at_ += std::min(gap, kLongestGapMs);
    latest_ = ms;
  }
  return at_;
}

SignRunResult RunSign(const SignRunSetup& setup, const VirtualSign::TickHandler& onTick,
                      const std::function<void(const std::string&)>& onLog) {
  SignRunResult result;
  VirtualSign sign(setup.sign, [&](int64_t at, const EngineSnapshot& snapshot) {
    ++result.ticks;
    if (onTick) onTick(at, snapshot);
  });
  if (onLog) sign.OnLog(onLog);
  // The first tick reads the font file; a sign without one ends there.
  const auto fontMissing = [&] { return sign.Now() > 0 && !sign.FontRead(); };
  int64_t last = 0;
  while (const auto p = setup.packets ? setup.packets() : std::nullopt) {
    sign.Deliver(p->atMs, p->bytes);
    last = p->atMs;
    if (fontMissing()) {
      result.fontRead = false;
      return result;
    }
  }
  // The last packet's tick is taken at or after the packet and the sign's current time; with no
  // packet it is the tick at the current time.
  result.lastPacketTick = TickAtOrAfter(std::max<int64_t>(last, sign.Now()));
  // The tick that takes the last packet, and what it started.
  sign.RunUntil(result.lastPacketTick + 1);
  if (fontMissing()) {
    result.fontRead = false;
    return result;
  }
  int64_t ticks = 1;
  if (setup.ticks) {
    ticks = std::max<int64_t>(*setup.ticks, 1);
  } else if (setup.animation) {
    ticks = sign.CycleTicks();
  }
  // Makes the run's last tick T + (ticks − 1) × 100; ticks of 1 stops right after T.
  sign.RunUntil(result.lastPacketTick + (ticks - 1) * kTickMs + 1);
  sign.Stop();
  return result;
}
