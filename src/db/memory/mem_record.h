// One record of a memory file.
#pragma once

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kiv {

// The node word of the program that wrote the record, 16 zero bits, and the record's CRC.
using RecordId = uint64_t;

constexpr RecordId Make_Record_Id(uint16_t nodeWord, uint32_t crc) {
  return RecordId{nodeWord} << 48 | crc;
}
constexpr uint16_t Node_Word_Of(RecordId id) { return static_cast<uint16_t>(id >> 48); }
constexpr uint32_t Low_Half(RecordId id) { return static_cast<uint32_t>(id); }
constexpr uint32_t High_Half(RecordId id) { return static_cast<uint32_t>(id >> 32); }

struct TreeLeaf;

// A record's place in one index.
struct IndexEntry {
  TreeLeaf* leaf = nullptr;
  std::string value;    // of the key, when the record was filed
  std::string keyTail;  // what the leaf has no room for
};

// It stays at its address, but once deleted it will be used for another record: across anything
// that can run program code, keep the number.
//
// Its bytes follow it in the same block (see RecordSlots), so that a read finds them without first
// reading where they are. One made on its own has no room for any.
struct MemRecord {
  MemRecord() = default;
  explicit MemRecord(uint32_t room) : room_(room) {}
  MemRecord(const MemRecord&) = delete;
  MemRecord& operator=(const MemRecord&) = delete;

  // Empty until the record is stored.
  std::string_view Bytes() const { return {Room(), length_}; }
  std::span<char> MutableBytes() { return {Room(), length_}; }
  // At most as many as its room holds.
  void SetBytes(std::string_view bytes);
  void ClearBytes();
  // Asks for the record and so many of its bytes from memory, without waiting for them.
  void Prefetch(size_t length) const {
    constexpr uintptr_t kLine = 64;
    const auto start = reinterpret_cast<uintptr_t>(this);
    const uintptr_t end = start + sizeof(MemRecord) + length;
    for (uintptr_t line = start & ~(kLine - 1); line < end; line += kLine)
      __builtin_prefetch(reinterpret_cast<const void*>(line));
  }

  RecordId id = 0;
  uint32_t number = 0;
  uint32_t slot = 0;
  bool live = false;
  bool marked = false;  // found on the master during a synchronisation
  boost::container::small_vector<IndexEntry, 2> entries;  // one for each index

 private:
  char* Room() const {
    return reinterpret_cast<char*>(const_cast<MemRecord*>(this)) + sizeof(MemRecord);
  }

  // Last, beside the bytes, so that a read touches no other part of the record.
  uint32_t room_ = 0;
  uint32_t length_ = 0;
};

}  // namespace kiv
