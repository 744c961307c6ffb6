// One record of a memory file.
#pragma once

#include <boost/container/small_vector.hpp>
#include <cstdint>
#include <string>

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
struct MemRecord {
  std::string data;
  RecordId id = 0;
  uint32_t number = 0;
  uint32_t slot = 0;
  bool live = false;
  bool marked = false;  // found on the master during a synchronisation
  boost::container::small_vector<IndexEntry, 2> entries;  // one for each index
};

}  // namespace kiv
