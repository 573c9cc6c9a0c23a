#pragma once
// What views outside the window know of the running sign: the snapshot of
// the last tick, the recent log lines and the last packets taken. Written
// by the engine thread, the log's producer and the intake, read by views
// on the main thread; all calls are thread-safe and return copies.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "EngineSnapshot.h"
#include "PacketHistory.h"

class SignState {
public:
  explicit SignState(std::size_t logCapacity = 1000) : logCapacity_(logCapacity) {}

  // Keeps snapshot as the latest. Any thread; the engine's thread calls
  // it at the end of every tick.
  void Update(const EngineSnapshot& snapshot);
  // The last tick's snapshot, or none before the first tick.
  std::optional<EngineSnapshot> Latest() const;
  // The highest packet tag of every snapshot kept (0 before any took a
  // packet): every packet up to it has been shown or replaced by a later
  // one, also when a new engine has started since.
  uint64_t ShownPacket() const;

  // Keeps the most recent log lines, each numbered from 1 in order.
  void AppendLog(const std::string& line);
  // Lines numbered above since, oldest first, with their numbers.
  std::vector<std::pair<uint64_t, std::string>> LogSince(uint64_t since) const;

  // The last packets the intake took, with what the sign made of them.
  PacketHistory& Packets() { return packets_; }
  const PacketHistory& Packets() const { return packets_; }

private:
  mutable std::mutex mutex_;
  std::optional<EngineSnapshot> latest_;
  uint64_t shownPacket_ = 0;
  std::size_t logCapacity_;
  std::deque<std::pair<uint64_t, std::string>> log_;
  uint64_t logCount_ = 0;
  PacketHistory packets_;  // locks on its own
};
