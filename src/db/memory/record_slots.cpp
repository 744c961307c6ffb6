#include "db/memory/record_slots.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace kiv {

// For the address sanitizer, the room that a record does not use is out of bounds, as is the rest
// of a chunk that holds no record yet.
void MemRecord::SetBytes(std::string_view bytes) {
  // A file's records all have its length: anything longer is a fault that must not spread.
  if (bytes.size() > room_) std::abort();
  ASAN_UNPOISON_MEMORY_REGION(Room(), bytes.size());
  std::memcpy(Room(), bytes.data(), bytes.size());
  length_ = static_cast<uint32_t>(bytes.size());
  ASAN_POISON_MEMORY_REGION(Room() + length_, room_ - length_);
}

void MemRecord::ClearBytes() {
  length_ = 0;
  ASAN_POISON_MEMORY_REGION(Room(), room_);
}

RecordSlots::RecordSlots(size_t recordLength)
    : room_(static_cast<uint32_t>(recordLength)),
      stride_((sizeof(MemRecord) + recordLength + alignof(MemRecord) - 1) / alignof(MemRecord) *
              alignof(MemRecord)) {}

RecordSlots::~RecordSlots() { clear(); }

MemRecord& RecordSlots::emplace_back() {
  if (usedInChunk_ == chunkRecords_) AddChunk();
  std::byte* place = chunks_.back().get() + usedInChunk_++ * stride_;
  ASAN_UNPOISON_MEMORY_REGION(place, sizeof(MemRecord));
  MemRecord* record = new (place) MemRecord(room_);
  record->slot = size();
  records_.push_back(record);
  return *record;
}

void RecordSlots::AddChunk() {
  size_t size = Next_Chunk_Size(chunkRecords_ * stride_, stride_);
  chunks_.push_back(Allocate_Chunk(size));
  ASAN_POISON_MEMORY_REGION(chunks_.back().get(), size);
  chunkRecords_ = size / stride_;
  usedInChunk_ = 0;
}

void RecordSlots::clear() {
  for (MemRecord* record : records_) record->~MemRecord();
  records_.clear();
  chunks_.clear();
  chunkRecords_ = 0;
  usedInChunk_ = 0;
}

}  // namespace kiv
