// The packet mailbox: one slot, the newest packet wins, and every packet is
// either taken once or reported replaced once, whatever the threads do.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "PacketMailbox.h"

namespace {

// Builds 12 bytes of 0x41 with the tag's 8 bytes copied in at offset 2, so a taken packet can be
// checked by rebuilding it from its tag.
std::vector<uint8_t> PacketOf(uint64_t tag) {
  std::vector<uint8_t> bytes(12, 0x41);
  std::memcpy(bytes.data() + 2, &tag, sizeof tag);
  return bytes;
}

TEST(PacketMailboxTest, APublishOverAWaitingPacketSaysWhichOneItReplaced) {
  PacketMailbox mailbox;
  std::vector<uint8_t> out(PacketMailbox::kSize);
  uint64_t tag = 99;
  // An empty mailbox yields false and must leave the tag as it was.
  EXPECT_FALSE(mailbox.Take(out, &tag));
  EXPECT_EQ(tag, 99u);

  const auto first = mailbox.Publish(PacketOf(1), 1);
  EXPECT_FALSE(first.replaced);
  const auto second = mailbox.Publish(PacketOf(2), 2);
  EXPECT_TRUE(second.replaced);
  EXPECT_EQ(second.replacedTag, 1u);

  // Only the newest packet waits, so the take gets tag 2 and its bytes.
  ASSERT_TRUE(mailbox.Take(out, &tag));
  EXPECT_EQ(tag, 2u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 12), PacketOf(2));

  // Taken: the next publish replaces nothing.
  const auto third = mailbox.Publish(PacketOf(3), 3);
  EXPECT_FALSE(third.replaced);
  EXPECT_EQ(third.replacedTag, 0u);
  ASSERT_TRUE(mailbox.Take(out));  // the tag is optional
  EXPECT_FALSE(mailbox.Ready());
}

TEST(PacketMailboxTest, UnderConcurrentPublishersEveryPacketIsTakenOrReplacedExactlyOnce) {
  constexpr int kPublishers = 3;
  constexpr uint64_t kEach = 4000;
  PacketMailbox mailbox;
  // 0: not seen, 1: taken, 2: reported replaced; more than 2 is a double report.
  std::vector<std::atomic<int>> seen(kPublishers * kEach + 1);
  // Counts publishers not yet finished; the taker loops until it reaches zero.
  std::atomic<int> publishing{kPublishers};
  std::atomic<int> mismatched{0};

  // Taken adds 1 and replaced adds 2, so a tag counted both ways sums to 3 and fails the check
  // below.
  auto mark = [&](uint64_t tag, int how) { seen[tag].fetch_add(how); };
  auto takeOne = [&](std::vector<uint8_t>& out) {
    uint64_t tag = 0;
    if (!mailbox.Take(out, &tag)) return false;
    if (std::vector<uint8_t>(out.begin(), out.begin() + 12) != PacketOf(tag)) ++mismatched;
    mark(tag, 1);
    return true;
  };

  std::thread taker([&] {
    std::vector<uint8_t> out(1024);
    while (publishing.load() > 0) takeOne(out);
    // A packet published after the taker's last loop take is still waiting here; without this take
    // it would never be counted.
    takeOne(out);  // whatever the last publish left
  });
  std::vector<std::thread> publishers;
  for (int p = 0; p < kPublishers; ++p) {
    publishers.emplace_back([&, p] {
      for (uint64_t i = 1; i <= kEach; ++i) {
        // Publisher p uses tags p*4000+1 through (p+1)*4000, e.g. 4001 to 8000 for p=1, so tags
        // never repeat across threads.
        const uint64_t tag = p * kEach + i;
        const auto published = mailbox.Publish(PacketOf(tag), tag);
        if (published.replaced) mark(published.replacedTag, 2);
      }
      --publishing;
    });
  }
  for (auto& t : publishers) t.join();
  taker.join();

  EXPECT_EQ(mismatched.load(), 0);
  int taken = 0, replaced = 0;
  // Starts at 1 because no packet uses tag 0.
  for (uint64_t tag = 1; tag < seen.size(); ++tag) {
    const int how = seen[tag].load();
    ASSERT_TRUE(how == 1 || how == 2) << "packet " << tag << " was counted " << how;
    (how == 1 ? taken : replaced)++;
  }
  EXPECT_GT(taken, 0);
  EXPECT_EQ(taken + replaced, kPublishers * static_cast<int>(kEach));
}

}  // namespace
