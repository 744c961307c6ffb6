/*
 * Tests a message queue, where front messages overtake ordinary ones and a large backlog holds
 * producers back, and a pool that carves blocks out of chunks up to a fixed limit.
 */
#include <gmock/gmock.h>

#include <thread>

#include "qz/base/block_pool.h"
#include "qz/base/message_queue.h"

namespace kiv {
namespace {

TEST(MessageQueue, FrontMessagesKeepTheirOrderAheadOfOthers) {
  MessageQueue<> queue(5);
  // The queue's 5 cuts the key to "long ", with its blank kept.
  queue.Put(3, "long and cut");
  queue.PutFront(1, "a");
  queue.PutFront(2, "four");
  EXPECT_EQ(queue.Pending(), 1u);
  EXPECT_EQ(queue.Get()->type, 1);
  EXPECT_EQ(queue.Get()->type, 2);
  EXPECT_EQ(queue.Get()->key, "long ");
  EXPECT_FALSE(queue.Wait(std::chrono::milliseconds(1)));
}

TEST(MessageQueue, HoldsProducersUntilTheBacklogShrinks) {
  MessageQueue<> queue;
  // Of 10002 messages one is taken before the producer starts, leaving 10001; the loop takes 102
  // more until producers are let go at 9899. The waiting front message is not part of that count.
  for (int i = 0; i < 10002; ++i) queue.Put(1, "a long one");
  queue.GetThrottled();
  std::jthread producer([&] { queue.PutFront(2, ""); });
  while (queue.HoldsProducers()) EXPECT_EQ(queue.GetThrottled()->type, 1);
  EXPECT_EQ(queue.Pending(), 9899u);
  producer.join();
  EXPECT_EQ(queue.Get()->type, 2);
}

TEST(BlockPool, ServesBlocksUpToItsLimitAndReusesSpace) {
  BlockPool pool(2'048'000);
  EXPECT_EQ(pool.Alloc(2'047'899), nullptr);
  EXPECT_EQ(pool.ChunkCount(), 0u);

  BlockPool::Block largest = pool.Alloc(2'047'898);
  std::ranges::fill(BlockPool::Bytes(largest), 'x');
  BlockPool::Block small = pool.Alloc(1);
  EXPECT_EQ(pool.ChunkCount(), 2u);
  largest.reset();
  EXPECT_EQ(pool.ChunkCount(), 1u);

  const void* start = small.get();
  small.reset();
  EXPECT_EQ(pool.Alloc(10).get(), start);
}

TEST(BlockPool, StopsTheProcessAfterAnOverrun) {
  BlockPool pool(1000);
  // The temporary block is released at the end of this statement, so its release still happens
  // inside the child process.
  EXPECT_DEATH(pool.Alloc(4)[4] = 'x', "");
}

}  // namespace
}  // namespace kiv
