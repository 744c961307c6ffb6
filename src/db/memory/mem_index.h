// The records of a memory file in the order of one key. Every search, rank and n-th is logarithmic.
// Records with equal keys stay in the order in which they came. Searches answer null for none.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/memory/key_value.h"
#include "db/memory/ranked_tree.h"

namespace kiv {

class MemIndex {
 public:
  // Without a key it orders by sequence. `position` is its place among a record's entries.
  MemIndex(const KeyDef* key, size_t position);

  const KeyDef* Key() const { return key_; }

  void Insert(MemRecord& record);
  void InsertAt(MemRecord& record, uint64_t sequence);
  void Remove(MemRecord& record);
  // Moves the record behind its new equals, if its value of the key has changed.
  void Reindex(MemRecord& record);
  void Clear();

  MemRecord* First() const;
  MemRecord* Last() const;
  MemRecord* Next(const MemRecord& record) const;
  MemRecord* Previous(const MemRecord& record) const;
  MemRecord* Nth(int64_t ordinal) const;            // from 1
  uint32_t Ordinal(const MemRecord& record) const;  // from 1

  // The value may be partial.
  MemRecord* Equal(std::string_view value) const;
  MemRecord* GreaterOrEqual(std::string_view value) const;
  MemRecord* LessOrEqual(std::string_view value) const;
  std::vector<MemRecord*> EqualRange(std::string_view value) const;
  // Where the records whose value begins with the prefix start and end; any record for an empty
  // prefix. The record found need not begin with it when none does.
  MemRecord* PrefixFirst(std::string_view prefix) const;
  MemRecord* PrefixLast(std::string_view prefix) const;
  std::vector<MemRecord*> PrefixRange(std::string_view prefix) const;

  // The value under which the record is filed. A column operation may since have changed its bytes.
  std::string_view StoredValue(const MemRecord& record) const;
  bool BeginsWith(const MemRecord& record, std::string_view prefix) const;

 private:
  std::vector<MemRecord*> Between(MemRecord* first, const MemRecord* last) const;

  const KeyDef* key_;
  size_t position_;
  RankedTree tree_;
};

}  // namespace kiv
