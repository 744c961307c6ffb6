// Blocks of any size carved from large chunks, for a steady stream of short-lived payloads. Space
// comes back a chunk at a time. Safe on any thread.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <span>

namespace kiv {

class BlockPool {
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t used = 0;
    std::size_t liveBlocks = 0;
  };

  struct Release {
    void operator()(char* bytes) const { pool->Free({bytes, size}, chunk); }

    BlockPool* pool;
    std::list<Chunk>::iterator chunk;
    std::size_t size;
  };

 public:
  // Goes back to the pool, which must outlive it. A block that was written past either end stops
  // the process then.
  using Block = std::unique_ptr<char[], Release>;
  static std::span<char> Bytes(const Block& block) {
    return {block.get(), block.get_deleter().size};
  }

  explicit BlockPool(std::size_t chunkSize);

  // Null when the size is above that of the chunks less 102.
  Block Alloc(std::size_t size);

  std::size_t ChunkCount() const;

 private:
  void Free(std::span<char> bytes, std::list<Chunk>::iterator chunk);

  const std::size_t chunkCapacity_;
  mutable std::mutex mutex_;
  std::list<Chunk> chunks_;  // blocks are carved from the last
};

}  // namespace kiv
