#include "db/memory/mem_index.h"

#include <algorithm>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ranked_index.hpp>
#include <boost/multi_index_container.hpp>

#include "db/record_view.h"
#include "platform/bytes.h"

namespace kiv {

struct IndexEntry {
  std::string value;
  MemRecord* record;
  KeyValue order;  // last, so that it shares a cache line with the links that follow it in a node
};

namespace {

namespace multi = boost::multi_index;
using Entries =
    multi::multi_index_container<IndexEntry,
                                 multi::indexed_by<multi::ranked_non_unique<
                                     multi::member<IndexEntry, KeyValue, &IndexEntry::order>>>>;

std::vector<MemRecord*> Records_Of(Entries::const_iterator first, Entries::const_iterator end) {
  std::vector<MemRecord*> records;
  for (; first != end; ++first) records.push_back(first->record);
  return records;
}

}  // namespace

struct MemIndex::Tree : Entries {
  MemRecord* At(const_iterator place) const { return place != end() ? place->record : nullptr; }
  MemRecord* Before(const_iterator place) const {
    return place != begin() ? std::prev(place)->record : nullptr;
  }
};

MemIndex::MemIndex(const KeyDef* key, size_t position)
    : key_(key), position_(position), tree_(std::make_unique<Tree>()) {}

MemIndex::MemIndex(MemIndex&&) noexcept = default;
MemIndex::~MemIndex() = default;

void MemIndex::Link(MemRecord& record, IndexEntry entry) {
  if (record.entries.size() <= position_) record.entries.resize(position_ + 1);
  record.entries[position_] = &*tree_->insert(std::move(entry)).first;
}

void MemIndex::Insert(MemRecord& record) {
  IndexEntry entry{Key_Value_Of(*key_, record.data), &record, {}};
  entry.order = Make_Key_Value(*key_, entry.value);
  Link(record, std::move(entry));
}

void MemIndex::InsertAt(MemRecord& record, uint64_t sequence) {
  KeyValue order = ByteWriter().U64(sequence).Take();
  std::ranges::reverse(order);
  Link(record, {{}, &record, std::move(order)});
}

void MemIndex::Remove(MemRecord& record) {
  tree_->erase(tree_->iterator_to(*record.entries[position_]));
}

void MemIndex::Reindex(MemRecord& record) {
  if (key_ == nullptr || Key_Value_Of(*key_, record.data) == StoredValue(record)) return;
  Remove(record);
  Insert(record);
}

void MemIndex::Clear() { tree_->clear(); }

MemRecord* MemIndex::First() const { return tree_->At(tree_->begin()); }
MemRecord* MemIndex::Last() const { return tree_->Before(tree_->end()); }

MemRecord* MemIndex::Next(const MemRecord& record) const {
  return tree_->At(std::next(tree_->iterator_to(*record.entries[position_])));
}

MemRecord* MemIndex::Previous(const MemRecord& record) const {
  return tree_->Before(tree_->iterator_to(*record.entries[position_]));
}

MemRecord* MemIndex::Nth(int64_t ordinal) const {
  return ordinal >= 1 ? tree_->At(tree_->nth(ordinal - 1)) : nullptr;
}

uint32_t MemIndex::Ordinal(const MemRecord& record) const {
  return static_cast<uint32_t>(tree_->rank(tree_->iterator_to(*record.entries[position_])) + 1);
}

MemRecord* MemIndex::Equal(std::string_view value) const {
  return key_ != nullptr ? tree_->At(tree_->find(Make_Key_Value(*key_, value))) : nullptr;
}

MemRecord* MemIndex::GreaterOrEqual(std::string_view value) const {
  if (key_ == nullptr) return First();
  return tree_->At(tree_->lower_bound(Make_Key_Value(*key_, value, KeyFill::Low)));
}

MemRecord* MemIndex::LessOrEqual(std::string_view value) const {
  if (key_ == nullptr) return Last();
  return tree_->Before(tree_->upper_bound(Make_Key_Value(*key_, value, KeyFill::High)));
}

std::vector<MemRecord*> MemIndex::EqualRange(std::string_view value) const {
  if (key_ == nullptr) return {};
  const auto [first, end] = tree_->equal_range(Make_Key_Value(*key_, value));
  return Records_Of(first, end);
}

std::vector<MemRecord*> MemIndex::PrefixRange(std::string_view prefix) const {
  if (key_ == nullptr || prefix.empty()) return Records_Of(tree_->begin(), tree_->end());
  // A prefix that ends inside a negative number turns the two fills around.
  const KeyValue low = Make_Key_Value(*key_, prefix, KeyFill::Low);
  const KeyValue high = Make_Key_Value(*key_, prefix, KeyFill::High);
  return Records_Of(tree_->lower_bound(std::min(low, high)),
                    tree_->upper_bound(std::max(low, high)));
}

std::string_view MemIndex::StoredValue(const MemRecord& record) const {
  return record.entries[position_]->value;
}

bool MemIndex::BeginsWith(const MemRecord& record, std::string_view prefix) const {
  const std::string_view value = StoredValue(record);
  return value.starts_with(prefix.substr(0, value.size()));
}

}  // namespace kiv
