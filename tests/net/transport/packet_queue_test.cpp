/*
 * Posts entries to a PacketQueue and compares the order in which Drain takes them out. Packet
 * builds an entry with a given priority, link and source, and a lower priority number goes first.
 * The order of connects, closes and events does not follow that number alone, and packets held
 * elsewhere count towards the limit. Init must come before the first Post.
 */
#include "net/transport/packet_queue.h"

#include <gmock/gmock.h>

#include "support/servers/node_peer.h"

namespace kiv {
namespace {

using testing::ElementsAre;

QueueEntry Packet(std::string body, Priority priority, ConnectionId link = 1,
                  std::string source = "0001") {
  return {EntryType::Packet, link, test::WirePacket{std::move(body), source, priority}.Bytes()};
}

// Empties the queue without waiting; entries that are neither packets, connects nor closes appear
// as their data.
std::vector<std::string> Drain(PacketQueue& queue) {
  std::vector<std::string> taken;
  while (const std::optional<QueueEntry> entry = queue.Take()) {
    switch (entry->type) {
      case EntryType::Packet: taken.emplace_back(Parse_Packet(entry->data).body); break;
      case EntryType::Connected: taken.emplace_back("connected"); break;
      case EntryType::Closed: taken.emplace_back("closed"); break;
      default: taken.push_back(entry->data);
    }
  }
  return taken;
}

TEST(PacketQueue, OrdersByPriorityThenByArrival) {
  PacketQueue queue;
  // A queue that is not yet initialised drops what is posted.
  queue.Post(Packet("too early", 1));
  queue.Init({});
  queue.Post(Packet("first", 60));
  // Shares its turn with packets of priority 60, so it stays between "first" and "second"; the
  // OwnPost below overtakes both.
  queue.Post({EntryType::OwnPostLate, 0, "late post"});
  queue.Post(Packet("second", 60));
  queue.Post(Packet("slow", 61));
  queue.PostEvent(1, LinkEvent::CloseReport, "TCP-Close-Value : 1");
  // An event of None queues nothing.
  queue.PostEvent(1, LinkEvent::None, "nothing");
  queue.Post({EntryType::OwnPost, 0, "post"});
  queue.Post(Packet("urgent", 1));
  EXPECT_THAT(Drain(queue), ElementsAre("urgent", "TCP-Close-Value : 1", "post", "first",
                                        "late post", "second", "slow"));
}

TEST(PacketQueue, ALinksPacketsStayBetweenItsConnectAndItsClose) {
  PacketQueue queue;
  queue.Init({});
  queue.Post({EntryType::Connected, 1});
  queue.Post(Packet("urgent", 1));
  queue.Post(Packet("last", 90));
  // Waits behind its own link's packet of priority 90, just as "connected" goes before the one of
  // priority 1.
  queue.Post({EntryType::Closed, 1});
  queue.Post(Packet("other link", 100, 2));
  EXPECT_THAT(Drain(queue), ElementsAre("connected", "urgent", "last", "closed", "other link"));
}

TEST(PacketQueue, TableEventsGoInRunsBetweenOtherTraffic) {
  PacketQueue queue;
  // By arrival all of a, b and c would go first. Instead at most two table events follow each
  // other packet, and the fifth goes alone.
  queue.Init({.groupingLimit = 2});
  for (const char* body : {"a", "b", "c"}) queue.Post(Packet(body, 60));
  for (const char* body : {"8881", "8882", "8883", "8884", "8885"}) {
    queue.Post(Packet(body, 60, 2, "$000"));
  }
  EXPECT_THAT(Drain(queue), ElementsAre("a", "8881", "8882", "b", "8883", "8884", "c", "8885"));
}

TEST(PacketQueue, CountsHeldPacketsTowardsItsLimitAndTellsOfRoom) {
  PacketQueue queue;
  int arrivals = 0;
  int rooms = 0;
  queue.Init({.onArrival = [&] { ++arrivals; }, .onRoom = [&] { ++rooms; }});
  queue.CountHeldPackets(400);
  // 400 held and 599 posted make 999; the next reaches 1000, and Post answers true for full.
  for (int i = 0; i < 599; ++i) ASSERT_FALSE(queue.Post(Packet("a", 60)));
  EXPECT_TRUE(queue.Post(Packet("a", 60)));
  EXPECT_EQ(queue.StatusLine().substr(85, 10), "      1000");
  Drain(queue);
  // Arrival is told once for 600 posts, and room once for the whole drain.
  EXPECT_EQ(arrivals, 1);
  EXPECT_EQ(rooms, 1);
}

}  // namespace
}  // namespace kiv
