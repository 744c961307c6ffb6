/*
 * Files records in a ranked tree under a string whose byte order is the key order, and searches it
 * with strings made the same way. Insert also keeps the plain key value in the record's entry for
 * this index; Reindex compares against it to see whether the record must move, and prefix tests
 * read it instead of the record's bytes. An index without a key is filled through InsertAt with a
 * sequence number, so its value searches answer an end of the order or nothing.
 */
#include "db/memory/mem_index.h"

#include <algorithm>

#include "db/record_view.h"
#include "platform/bytes.h"

namespace kiv {

MemIndex::MemIndex(const KeyDef* key, size_t position)
    : key_(key), position_(position), tree_(position) {}

// Needs a key, which it dereferences unchecked; a keyless index takes InsertAt instead.
void MemIndex::Insert(MemRecord& record) {
  std::string value = Key_Value_Of(*key_, record.Bytes());
  tree_.Insert(record, Make_Key_Value(*key_, value));
  record.entries[position_].value = std::move(value);
}

void MemIndex::InsertAt(MemRecord& record, uint64_t sequence) {
  KeyValue order = ByteWriter().U64(sequence).Take();
  // The tree compares bytes from the front, so the highest byte must come first. With the lowest
  // first, 256 (00 01 ...) would sort before 1 (01 00 ...).
  std::ranges::reverse(order);
  tree_.Insert(record, order);
}

void MemIndex::Remove(MemRecord& record) { tree_.Remove(record); }

void MemIndex::Reindex(MemRecord& record) {
  if (key_ == nullptr || Key_Value_Of(*key_, record.Bytes()) == StoredValue(record)) return;
  Remove(record);
  Insert(record);
}

void MemIndex::Clear() { tree_.Clear(); }

MemRecord* MemIndex::First() const { return Nth(1); }
MemRecord* MemIndex::Last() const { return Nth(tree_.Size()); }
MemRecord* MemIndex::Next(const MemRecord& record) const { return tree_.Next(record); }
MemRecord* MemIndex::Previous(const MemRecord& record) const { return tree_.Previous(record); }
MemRecord* MemIndex::Nth(int64_t ordinal) const { return tree_.Nth(ordinal - 1); }
uint32_t MemIndex::Ordinal(const MemRecord& record) const { return tree_.Rank(record) + 1; }

MemRecord* MemIndex::Equal(std::string_view value) const {
  return key_ != nullptr ? tree_.FirstEqual(Make_Key_Value(*key_, value)) : nullptr;
}

MemRecord* MemIndex::GreaterOrEqual(std::string_view value) const {
  return key_ != nullptr ? tree_.FirstAtLeast(Make_Key_Value(*key_, value, KeyFill::Low)) : First();
}

MemRecord* MemIndex::LessOrEqual(std::string_view value) const {
  return key_ != nullptr ? tree_.LastAtMost(Make_Key_Value(*key_, value, KeyFill::High)) : Last();
}

std::vector<MemRecord*> MemIndex::Between(MemRecord* first, const MemRecord* last) const {
  // Two searches that miss can land the wrong way round. With only 10 and 30 filed and nothing
  // between them matching, first is 30 (ordinal 2) and last is 10 (ordinal 1), so the answer is
  // empty. Without this test the loop would walk on from first and never meet last.
  if (first == nullptr || last == nullptr || Ordinal(*last) < Ordinal(*first)) return {};
  std::vector<MemRecord*> records = {first};
  while (records.back() != last) records.push_back(Next(*records.back()));
  return records;
}

std::vector<MemRecord*> MemIndex::EqualRange(std::string_view value) const {
  if (key_ == nullptr) return {};
  const KeyValue key = Make_Key_Value(*key_, value);
  return Between(tree_.FirstEqual(key), tree_.LastAtMost(key));
}

// A prefix that ends inside a negative number turns the two fills around: such numbers come in the
// reverse order of their characters.
MemRecord* MemIndex::PrefixFirst(std::string_view prefix) const {
  if (key_ == nullptr || prefix.empty()) return First();
  return tree_.FirstAtLeast(std::min(Make_Key_Value(*key_, prefix, KeyFill::Low),
                                     Make_Key_Value(*key_, prefix, KeyFill::High)));
}

MemRecord* MemIndex::PrefixLast(std::string_view prefix) const {
  if (key_ == nullptr || prefix.empty()) return Last();
  return tree_.LastAtMost(std::max(Make_Key_Value(*key_, prefix, KeyFill::Low),
                                   Make_Key_Value(*key_, prefix, KeyFill::High)));
}

std::vector<MemRecord*> MemIndex::PrefixRange(std::string_view prefix) const {
  return Between(PrefixFirst(prefix), PrefixLast(prefix));
}

std::string_view MemIndex::StoredValue(const MemRecord& record) const {
  return record.entries[position_].value;
}

bool MemIndex::BeginsWith(const MemRecord& record, std::string_view prefix) const {
  const std::string_view value = StoredValue(record);
  // The prefix is cut to the length of the value, so a longer one still matches a value that it
  // begins with: value "AB" passes for prefix "ABC".
  return value.starts_with(prefix.substr(0, value.size()));
}

}  // namespace kiv
