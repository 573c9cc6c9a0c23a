#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

// The one-slot packet mailbox between the TCP intake and the engine.
// Writers publish a whole packet at once; the most recent packet wins.
// Safe to use from any thread.
class PacketMailbox {
public:
  static constexpr std::size_t kSize = 2048;

  // What a publish found in the slot.
  struct Published {
    // An earlier packet was still waiting: it is dropped and never taken.
    bool replaced = false;
    // The tag that packet was published with (0 when none was replaced).
    uint64_t replacedTag = 0;
  };

  // Stores the packet (bytes beyond kSize are dropped; the rest of the slot
  // is zero) and marks it ready, replacing a packet not yet taken. tag is
  // the caller's name for the packet (the intake's packet number), handed
  // back by Take and by the publish that replaces it. Whether this publish
  // replaced a packet is decided under the same lock as Take, so every
  // published packet is either taken once or reported replaced once.
  Published Publish(std::span<const uint8_t> packet, uint64_t tag = 0);

  // When a packet is ready: copies its first out.size() bytes (at most
  // kSize) into out, stores its tag in *tag when tag is given, clears the
  // ready flag and returns true. Otherwise leaves out and *tag alone and
  // returns false.
  bool Take(std::span<uint8_t> out, uint64_t* tag = nullptr);

  bool Ready() const;

private:
  mutable std::mutex mutex_;
  std::array<uint8_t, kSize> RxBuffer{};
  bool PacketReady = false;
  uint64_t tag_ = 0;
};
