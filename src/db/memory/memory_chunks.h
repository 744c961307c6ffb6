// Large blocks for the records and the index nodes of memory files.
//
// A chunk of a huge page or more asks the kernel for huge pages: a search among a million records
// then misses the cache at each step, but not also the address translation. It is only a hint;
// without huge pages the chunk works the same.
#pragma once

#include <cstddef>
#include <memory>

namespace kiv {

struct ChunkRelease {
  void operator()(std::byte* chunk) const;
};
using MemoryChunk = std::unique_ptr<std::byte[], ChunkRelease>;

// Twice the size before, from a small start up to a huge page, so that a small file takes little;
// never less than one item.
size_t Next_Chunk_Size(size_t previous, size_t itemSize);

// Of at least `size` bytes, which it rounds up to what it gives. Throws std::bad_alloc.
MemoryChunk Allocate_Chunk(size_t& size);

}  // namespace kiv
