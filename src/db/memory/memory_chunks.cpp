/*
 * Works out chunk sizes that double from 4 KiB to 2 MiB, and hands out aligned blocks that their
 * owner gives back with free.
 */
#include "db/memory/memory_chunks.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kiv {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kFirstChunk = size_t{4} << 10;
constexpr size_t kCacheLine = 64;

size_t Round_Up(size_t size, size_t unit) { return (size + unit - 1) / unit * unit; }

}  // namespace

void ChunkRelease::operator()(std::byte* chunk) const { std::free(chunk); }

size_t Next_Chunk_Size(size_t previous, size_t itemSize) {
  const size_t doubled = previous == 0 ? kFirstChunk : std::min(2 * previous, kHugePage);
  return std::max(doubled, itemSize);
}

MemoryChunk Allocate_Chunk(size_t& size) {
  const bool huge = size >= kHugePage;
  const size_t alignment = huge ? kHugePage : kCacheLine;
  // aligned_alloc is given a multiple of the alignment: 100 bytes become 128, 3 MiB become 4 MiB.
  // The caller must go on with the new size.
  size = Round_Up(size, alignment);
  auto* chunk = static_cast<std::byte*>(std::aligned_alloc(alignment, size));
  if (chunk == nullptr) throw std::bad_alloc();
  if (huge) madvise(chunk, size, MADV_HUGEPAGE);
  return MemoryChunk(chunk);
}

}  // namespace kiv
