#include "SignRun.h"

#include <algorithm>

std::vector<TimedPacket> PacketsEvery100Ms(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<TimedPacket> out;
  for (std::size_t i = 0; i < packets.size(); ++i)
    out.push_back({static_cast<int64_t>(i) * kTickMs, packets[i]});
  return out;
}

std::vector<TimedPacket> PacketsOfRecording(const Recording& recording) {
  std::vector<TimedPacket> out;
  if (recording.packets.empty()) return out;
  const int64_t first = recording.packets.front().ms;
  int64_t at = 0;
  for (const RecordedPacket& p : recording.packets) {
    at = std::max(at, p.ms - first);
    out.push_back({at, p.bytes});
  }
  return out;
}

SignRunResult RunSign(const SignRunSetup& setup, const OfflineSign::TickHandler& onTick,
                      const std::function<void(const std::string&)>& onLog) {
  SignRunResult result;
  OfflineSign sign(setup.sign, [&](int64_t at, const EngineSnapshot& snapshot) {
    ++result.ticks;
    if (onTick) onTick(at, snapshot);
  });
  if (onLog) sign.OnLog(onLog);
  for (const TimedPacket& p : setup.packets) sign.Deliver(p.atMs, p.bytes);
  const int64_t last = setup.packets.empty() ? 0 : setup.packets.back().atMs;
  result.lastPacketTick = TickAtOrAfter(std::max<int64_t>(last, sign.Now()));
  // The tick that takes the last packet, and what it started.
  sign.RunUntil(result.lastPacketTick + 1);
  int64_t ticks = 1;
  if (setup.ticks) {
    ticks = std::max<int64_t>(*setup.ticks, 1);
  } else if (setup.animation) {
    ticks = sign.CycleTicks();
  }
  sign.RunUntil(result.lastPacketTick + (ticks - 1) * kTickMs + 1);
  sign.Stop();
  return result;
}
