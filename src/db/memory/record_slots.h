// The records of a memory file by slot, each with room for its bytes just after it.
//
// Records never move. They live in chunks (memory_chunks.h) that grow as the file does. Interpreter
// thread only, as the file.
#pragma once

#include <boost/iterator/indirect_iterator.hpp>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/memory/mem_record.h"
#include "db/memory/memory_chunks.h"

namespace kiv {

class RecordSlots {
 public:
  using iterator = boost::indirect_iterator<std::vector<MemRecord*>::const_iterator>;

  // Every record has room for so many bytes.
  explicit RecordSlots(size_t recordLength);
  RecordSlots(const RecordSlots&) = delete;
  RecordSlots& operator=(const RecordSlots&) = delete;
  ~RecordSlots();

  // A record that has never been stored, in the next slot.
  MemRecord& emplace_back();
  void clear();

  uint32_t size() const { return static_cast<uint32_t>(records_.size()); }
  MemRecord& operator[](uint32_t slot) const { return *records_[slot]; }
  iterator begin() const { return records_.begin(); }
  iterator end() const { return records_.end(); }

 private:
  void AddChunk();

  const uint32_t room_;
  const size_t stride_;
  std::vector<MemoryChunk> chunks_;
  size_t chunkRecords_ = 0;  // in the last chunk
  size_t usedInChunk_ = 0;
  std::vector<MemRecord*> records_;
};

}  // namespace kiv
