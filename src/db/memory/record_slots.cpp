#include "db/memory/record_slots.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace kiv {

void MemRecord::SetBytes(std::string_view bytes) {
  // A file's records all have its length: anything longer is a fault that must not spread.
  if (bytes.size() > room_) std::abort();
  std::memcpy(Room(), bytes.data(), bytes.size());
  length_ = static_cast<uint32_t>(bytes.size());
}

RecordSlots::RecordSlots(size_t recordLength)
    : room_(static_cast<uint32_t>(recordLength)),
      stride_((sizeof(MemRecord) + recordLength + alignof(MemRecord) - 1) / alignof(MemRecord) *
              alignof(MemRecord)) {}

RecordSlots::~RecordSlots() { clear(); }

MemRecord& RecordSlots::emplace_back() {
  if (usedInChunk_ == chunkRecords_) AddChunk();
  std::byte* place = chunks_.back().get() + usedInChunk_++ * stride_;
  MemRecord* record = new (place) MemRecord(room_);
  record->slot = size();
  records_.push_back(record);
  return *record;
}

void RecordSlots::AddChunk() {
  size_t size = Next_Chunk_Size(chunkRecords_ * stride_, stride_);
  chunks_.push_back(Allocate_Chunk(size));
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
