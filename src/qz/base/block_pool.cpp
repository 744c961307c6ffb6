/*
 * Carves blocks by moving an offset through the last chunk, with guard bytes laid before and after
 * each block. The block's deleter carries its pool, chunk and size back to Free, which checks the
 * guards and counts the chunk's live blocks down. The chunks are a list because live blocks hold
 * iterators into it, which must stay valid while other chunks are added or erased.
 */
#include "qz/base/block_pool.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>

namespace kiv {
namespace {

constexpr std::size_t kChunkOverhead = 88;
constexpr std::string_view kHeadGuard = "\xFE\xFD\xFE\xFD\xFE\xFD\xFE\xFD\xFE\xFD\xFE\xFD";
constexpr std::string_view kTailGuard = "\xBA\xBC";
constexpr std::size_t kBlockOverhead = kHeadGuard.size() + kTailGuard.size();

std::unique_ptr<char[]> Allocate_Chunk(std::size_t size) {
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size]);
  if (!bytes) {
    std::fputs("Fatal error: No hay suficiente memoria. mque_get_blk_mem", stdout);
    std::fflush(stdout);
    std::abort();
  }
  return bytes;
}

bool Guards_Are_Intact(std::span<const char> bytes) {
  return std::string_view(bytes.data() - kHeadGuard.size(), kHeadGuard.size()) == kHeadGuard &&
         std::string_view(bytes.data() + bytes.size(), kTailGuard.size()) == kTailGuard;
}

}  // namespace

BlockPool::BlockPool(std::size_t chunkSize) : chunkCapacity_(chunkSize - kChunkOverhead) {}

BlockPool::Block BlockPool::Alloc(std::size_t size) {
  // A chunk size of 1000 leaves 912 usable bytes, of which 14 go to the guards, so 898 is the
  // largest block.
  if (size > chunkCapacity_ - kBlockOverhead) return nullptr;
  const std::size_t needed = size + kBlockOverhead;

  std::lock_guard lock(mutex_);
  if (chunks_.empty() || chunks_.back().used + needed > chunkCapacity_) {
    chunks_.push_back({Allocate_Chunk(chunkCapacity_)});
  }
  const auto chunk = std::prev(chunks_.end());
  char* const start = chunk->bytes.get() + chunk->used;
  char* const bytes = start + kHeadGuard.copy(start, kHeadGuard.size());
  kTailGuard.copy(bytes + size, kTailGuard.size());
  chunk->used += needed;
  ++chunk->liveBlocks;
  return Block(bytes, Release{this, chunk, size});
}

std::size_t BlockPool::ChunkCount() const {
  std::lock_guard lock(mutex_);
  return chunks_.size();
}

void BlockPool::Free(std::span<char> bytes, std::list<Chunk>::iterator chunk) {
  if (!Guards_Are_Intact(bytes)) std::abort();
  std::lock_guard lock(mutex_);
  if (--chunk->liveBlocks != 0) return;
  // The last chunk is rewound instead of erased, so a lone block taken and freed repeatedly reuses
  // the same memory.
  if (std::next(chunk) == chunks_.end()) {
    chunk->used = 0;
  } else {
    chunks_.erase(chunk);
  }
}

}  // namespace kiv
