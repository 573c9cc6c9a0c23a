#pragma once
// The last packets the intake took, for the log's warning lines and for
// /packets.json: each packet's bytes as received, its number, arrival time
// and peer, the later packet that replaced it in the mailbox before a tick
// took it (it was never shown then), and, once the engine laid it out,
// what the explainer made of it. Thread-safe: the intake adds packets on
// the main thread, the engine thread looks up the packet it took and
// stores its explanation, views copy the packets.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>

#include "PacketMailbox.h"

namespace explain {
struct Explanation;
}

// One packet as the intake took it.
struct HistoryPacket {
  uint64_t number = 0;  // the intake's packet number, also its tag in the mailbox
  QByteArray bytes;     // as received (the one receive, at most 2048 bytes)
  QDateTime time;       // local arrival time, as the log's time stamp took it
  QHostAddress peer;    // the sender
  quint16 peerPort = 0;

  // The packet that replaced this one in the mailbox before the sign's
  // next tick took it (this one was never shown); 0 while none did.
  uint64_t replacedBy = 0;
  // When this packet's publish replaced a waiting packet: the packets
  // replaced in a row since the sign last took one (each by the next, this
  // one replacing the last of them), how many and the first and last.
  uint64_t replacedCount = 0;
  uint64_t firstReplaced = 0;
  uint64_t lastReplaced = 0;

  // What the explainer made of it with the engine's layout report, once
  // the engine laid it out; empty before (and for a packet never taken).
  std::shared_ptr<const explain::Explanation> explanation;
};

class PacketHistory {
public:
  // Packets kept: the last ones the intake took.
  static constexpr std::size_t kCapacity = 100;

  // Main thread, right after the intake published packet (whose number is
  // its mailbox tag); published is what that publish found in the mailbox.
  // Fills in the replaced fields of both packets.
  void Add(HistoryPacket packet, const PacketMailbox::Published& published);

  // Any thread: packet number as kept now. Besides the last kCapacity
  // packets the history keeps the packet waiting in the mailbox and the
  // one the sign took last, so a packet the engine took is found even when
  // many more arrived before its report.
  std::optional<HistoryPacket> Find(uint64_t number) const;

  // Any thread: stores x as packet number's explanation (nothing when the
  // packet is no longer kept).
  void SetExplanation(uint64_t number, std::shared_ptr<const explain::Explanation> x);

  // Any thread: the last kCapacity packets, oldest first.
  std::vector<HistoryPacket> Recent() const;

private:
  using Entry = std::shared_ptr<HistoryPacket>;
  Entry FindLocked(uint64_t number) const;

  mutable std::mutex mutex_;
  std::deque<Entry> recent_;
  Entry inMailbox_;  // the packet published last
  Entry lastTaken_;  // the packet published before it, when the sign took that one
};
