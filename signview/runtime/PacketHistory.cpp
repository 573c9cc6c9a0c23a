/*
 * Keeps shared entries for the newest packets in a deque capped at kCapacity, all under one mutex.
 * Two extra references, the packet published last and the one the sign last took, outlive eviction
 * from the deque. Add links each publish to the packet it replaced and carries runs of replaced
 * packets forward. Find and Recent hand out copies, while SetExplanation writes into the shared
 * entry.
 */
#include "PacketHistory.h"

void PacketHistory::Add(HistoryPacket packet, const PacketMailbox::Published& published) {
  auto entry = std::make_shared<HistoryPacket>(std::move(packet));
  std::lock_guard lock(mutex_);
  if (published.replaced) {
    // The packet published before this one waited in vain.
    Entry earlier = inMailbox_ && inMailbox_->number == published.replacedTag
                        ? inMailbox_
                        : FindLocked(published.replacedTag);
    if (earlier) earlier->replacedBy = entry->number;
    const bool run = earlier && earlier->replacedCount > 0;
    // Example: packets 5, 6 and 7 arrive with no take between them. Packet 6 replaces 5, which has
    // count 0, so 6 gets count 1, first 5 and last 5. Packet 7 replaces 6, which has count 1, so 7
    // gets count 2, first 5 and last 6.
    entry->replacedCount = run ? earlier->replacedCount + 1 : 1;
    entry->firstReplaced = run ? earlier->firstReplaced : published.replacedTag;
    entry->lastReplaced = published.replacedTag;
  } else if (inMailbox_) {
    // The mailbox was empty: the sign took the packet published before.
    lastTaken_ = inMailbox_;
  }
  inMailbox_ = entry;
  recent_.push_back(std::move(entry));
  if (recent_.size() > kCapacity) recent_.pop_front();
}

PacketHistory::Entry PacketHistory::FindLocked(uint64_t number) const {
  // Number 0 finds nothing, so a packet with no number set is never returned.
  if (number == 0) return nullptr;
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
    if ((*it)->number == number) return *it;
  for (const Entry& entry : {inMailbox_, lastTaken_})
    if (entry && entry->number == number) return entry;
  return nullptr;
}

std::optional<HistoryPacket> PacketHistory::Find(uint64_t number) const {
  std::lock_guard lock(mutex_);
  if (Entry entry = FindLocked(number)) return *entry;
  return std::nullopt;
}

void PacketHistory::SetExplanation(uint64_t number, std::shared_ptr<const explain::Explanation> x) {
  std::lock_guard lock(mutex_);
  if (Entry entry = FindLocked(number)) entry->explanation = std::move(x);
}

std::vector<HistoryPacket> PacketHistory::Recent() const {
  std::lock_guard lock(mutex_);
  std::vector<HistoryPacket> packets;
  packets.reserve(recent_.size());
  for (const Entry& entry : recent_) packets.push_back(*entry);
  return packets;
}
