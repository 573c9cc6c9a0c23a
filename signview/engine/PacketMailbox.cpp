/*
 * Holds at most one pending packet under a mutex: Publish overwrites it, cut to kSize and
 * zero-padded, and reports the tag of any packet it replaced untaken; Take hands it out once.
 */
#include "PacketMailbox.h"

#include <algorithm>
#include <cstring>

PacketMailbox::Published PacketMailbox::Publish(std::span<const uint8_t> packet, uint64_t tag) {
  const std::size_t n = std::min(packet.size(), kSize);
  std::lock_guard lock(mutex_);
  Published published;
  if (PacketReady) published = {true, tag_};
  // Zero-filling first keeps a shorter packet from carrying bytes of the one before it.
  RxBuffer.fill(0);
  if (n > 0) std::memcpy(RxBuffer.data(), packet.data(), n);
  PacketReady = true;
  tag_ = tag;
  return published;
}

bool PacketMailbox::Take(std::span<uint8_t> out, uint64_t* tag) {
  std::lock_guard lock(mutex_);
  if (!PacketReady) return false;
  std::memcpy(out.data(), RxBuffer.data(), std::min(out.size(), kSize));
  if (tag) *tag = tag_;
  PacketReady = false;
  return true;
}

bool PacketMailbox::Ready() const {
  std::lock_guard lock(mutex_);
  return PacketReady;
}
