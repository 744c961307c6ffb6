/*
 * Holds the rows of one segment and three orders of their record numbers: loaded_ as they were
 * loaded, shown_ by the sort keys, and typed_ by the text that typing searches. The last two are
 * derived from the first, so loaded_ is brought up to date before them. Assign and Resort sort
 * afresh, while Insert finds the place of one row in orders that must already be sorted. Totals
 * change along with the rows, so reading one walks no rows.
 */
#include "kiv/grid/model/row_cache.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "qz/base/text_compare.h"

namespace kiv {
namespace {

constexpr size_t kComparedLength = 2048;
constexpr size_t kHeldLength = 16;

// A row to sort, with its place in the file's order and the start of its text in the first sort
// column beside it: most comparisons read nothing else, instead of two rows far apart in memory.
struct SortEntry {
  const StoredRow* row;
  int place;
  size_t length;  // of the whole text
  std::array<char, kHeldLength> head;
};

// Orders as the two texts would, or answers nothing when the held bytes cannot tell.
std::optional<int> Compare_Heads(const SortEntry& a, const SortEntry& b) {
  // "abc" and "abcd" agree in 3 bytes, so their lengths decide. Two texts of 20 bytes that agree
  // in the first 16 give no answer.
  const size_t held = std::min({a.length, b.length, kHeldLength});
  if (const int order = std::memcmp(a.head.data(), b.head.data(), held); order != 0) return order;
  if (a.length == held || b.length == held) return (a.length > b.length) - (a.length < b.length);
  return std::nullopt;
}

}  // namespace

void GridRowCache::AddColumn(int column) {
  // Later columns must follow the first without a gap, since a cell is found by its distance from
  // firstColumn_.
  if (totals_.empty()) firstColumn_ = column;
  totals_.push_back(0);
}

const StoredRow* GridRowCache::Row(RecordNumber record) const {
  const auto found = rows_.find(record);
  return found == rows_.end() ? nullptr : &found->second;
}

const StoredCell* GridRowCache::Cell(RecordNumber record, int column) const {
  const StoredRow* row = Row(record);
  // A column before the first wraps round to a huge index, so one test covers both ends.
  const size_t index = column - firstColumn_;
  return row && index < row->cells.size() ? &row->cells[index] : nullptr;
}

double GridRowCache::Total(int column) const {
  return static_cast<double>(totals_.at(column - firstColumn_));
}

void GridRowCache::AddToTotals(const StoredRow& row, int sign) {
  // A row may have fewer cells than there are columns, but not more.
  for (size_t i = 0; i < row.cells.size(); ++i) totals_[i] += sign * row.cells[i].number;
}

void GridRowCache::Assign(std::vector<StoredRow> rows) {
  rows_.clear();
  rows_.reserve(rows.size());
  std::ranges::fill(totals_, 0);
  std::vector<RecordNumber> records;
  for (StoredRow& row : rows) {
    const RecordNumber record = row.record;
    const auto [place, isNew] = rows_.try_emplace(record, std::move(row));
    // Of rows with the same record number the first stands, so neither the orders nor the totals
    // count it twice.
    if (!isNew) continue;
    records.push_back(record);
    AddToTotals(place->second, 1);
  }
  loaded_.Assign(records);
  SortShown();
  SortTyped();
}

void GridRowCache::Insert(StoredRow newRow, RecordNumber successor) {
  const RecordNumber record = newRow.record;
  // The record must be new here, since the numbers of an overwritten row are not taken off the
  // totals.
  const StoredRow& row = rows_[record] = std::move(newRow);
  AddToTotals(row, 1);
  // This comes first, because ShowsBefore may ask for load positions.
  loaded_.InsertBefore(record, successor);
  if (keys_.empty()) {
    shown_.InsertBefore(record, successor);
  } else {
    InsertInOrder(shown_, row, &GridRowCache::ShowsBefore);
  }
  if (typeAheadColumn_ != kNoColumn) InsertInOrder(typed_, row, &GridRowCache::TypesBefore);
}

void GridRowCache::Remove(RecordNumber record) {
  const auto removed = rows_.extract(record);
  if (!removed) return;
  AddToTotals(removed.mapped(), -1);
  // With no rows left the totals start from zero again, whatever adding and subtracting left in
  // them.
  if (rows_.empty()) std::ranges::fill(totals_, 0);
  for (RowIndex* index : {&loaded_, &shown_, &typed_}) index->Remove(record);
}

void GridRowCache::Renumber(RecordNumber from, RecordNumber to) {
  auto renumbered = rows_.extract(from);
  if (!renumbered) return;
  // Key and stored number must change together. The row keeps its place in the orders, and `to`
  // must not be in use.
  renumbered.key() = renumbered.mapped().record = to;
  rows_.insert(std::move(renumbered));
  for (RowIndex* index : {&loaded_, &shown_, &typed_}) index->Renumber(from, to);
}

void GridRowCache::Resort(std::vector<SortKey> keys, bool reversed) {
  keys_ = std::move(keys);
  reversed_ = reversed;
  SortShown();
}

// Changes only the order in which typing searches, not the shown rows, and sorts only when the
// column is a different one.
void GridRowCache::SortByColumn(int typeAheadColumn) {
  if (std::exchange(typeAheadColumn_, typeAheadColumn) != typeAheadColumn) SortTyped();
}

// A missing cell counts as empty text, and texts that differ only after kComparedLength bytes
// count as equal.
std::string_view GridRowCache::TextOf(const StoredRow& row, int column) const {
  const size_t index = column - firstColumn_;
  if (index >= row.cells.size()) return {};
  return std::string_view(row.cells[index].text).substr(0, kComparedLength);
}

bool GridRowCache::ShowsBefore(const StoredRow& a, const StoredRow& b) const {
  for (const SortKey& key : keys_) {
    const int order = key.column == SortKey::kLoadOrder
                          ? loaded_.PositionOf(a.record) - loaded_.PositionOf(b.record)
                          : TextOf(a, key.column).compare(TextOf(b, key.column));
    // A descending key ascends under reversed_, unless it has ignoresReverse. SortedShown must
    // keep to the same rule, or Insert would search shown_ by an order that it does not have.
    const bool descends = key.descending != (reversed_ && !key.ignoresReverse);
    if (order != 0) return descends ? order > 0 : order < 0;
  }
  return false;
}

bool GridRowCache::TypesBefore(const StoredRow& a, const StoredRow& b) const {
  return Compare_No_Case(TextOf(a, typeAheadColumn_), TextOf(b, typeAheadColumn_)) < 0;
}

std::vector<RecordNumber> GridRowCache::SortedBy(Order before) const {
  std::vector<RecordNumber> records = loaded_.All();
  std::vector<const StoredRow*> rows;
  rows.reserve(records.size());
  for (RecordNumber record : records) rows.push_back(Row(record));
  std::ranges::stable_sort(rows, [&](auto* a, auto* b) { return (this->*before)(*a, *b); });
  std::ranges::transform(rows, records.begin(), &StoredRow::record);
  return records;
}

void GridRowCache::InsertInOrder(RowIndex& index, const StoredRow& row, Order before) {
  // On a tie the other row stays ahead, so the new one lands behind its equals.
  auto staysAhead = [&](RecordNumber other) { return !(this->*before)(row, *Row(other)); };
  index.InsertBefore(row.record, index.FirstNot(staysAhead));
}

std::vector<RecordNumber> GridRowCache::SortedShown() const {
  std::vector<RecordNumber> records = loaded_.All();
  // keys_ must not be empty, which SortShown checks.
  const SortKey& first = keys_.front();
  std::vector<SortEntry> entries;
  entries.reserve(records.size());
  for (RecordNumber record : records) {
    SortEntry& entry =
        entries.emplace_back(SortEntry{Row(record), static_cast<int>(entries.size()), 0, {}});
    if (first.column == SortKey::kLoadOrder) continue;
    const std::string_view text = TextOf(*entry.row, first.column);
    entry.length = text.size();
    text.copy(entry.head.data(), kHeldLength);
  }

  const auto compare = [&](const SortKey& key, const SortEntry& a, const SortEntry& b) {
    if (key.column == SortKey::kLoadOrder) return a.place - b.place;
    // The held bytes belong to the first key alone, which is told by its address; a copy of the
    // key would not match.
    if (&key == &first) {
      if (const std::optional<int> order = Compare_Heads(a, b)) return *order;
    }
    return TextOf(*a.row, key.column).compare(TextOf(*b.row, key.column));
  };
  // Being stable, the sort leaves rows that tie on all keys in load order.
  std::ranges::stable_sort(entries, [&](const SortEntry& a, const SortEntry& b) {
    for (const SortKey& key : keys_) {
      const int order = compare(key, a, b);
      const bool descends = key.descending != (reversed_ && !key.ignoresReverse);
      if (order != 0) return descends ? order > 0 : order < 0;
    }
    return false;
  });
  std::ranges::transform(entries, records.begin(),
                         [](const SortEntry& entry) { return entry.row->record; });
  return records;
}

void GridRowCache::SortShown() { shown_.Assign(keys_.empty() ? loaded_.All() : SortedShown()); }

void GridRowCache::SortTyped() {
  if (typeAheadColumn_ != kNoColumn) typed_.Assign(SortedBy(&GridRowCache::TypesBefore));
}

size_t GridRowCache::MatchLength(RecordNumber record, std::string_view typed) const {
  const StoredRow* row = Row(record);
  const std::string_view text = row ? TextOf(*row, typeAheadColumn_) : "";
  size_t length = 0;
  while (length < typed.size() && Starts_With_No_Case(text, typed.substr(0, length + 1))) ++length;
  return length;
}

std::optional<TypeAheadMatch> GridRowCache::TypeAhead(std::string_view typed) const {
  if (typed_.Count() == 0) return std::nullopt;
  // In sorted texts the longest match stands next to the place where the typed text would go. With
  // Berlin and Bonn, typing Bex finds Berlin above with 2 letters and Bonn below with 1, so Berlin
  // is taken. Equal lengths go to the row below, and a row is returned even if no letter matches.
  const RecordNumber later = typed_.FirstNot([&](RecordNumber record) {
    return Compare_No_Case(TextOf(*Row(record), typeAheadColumn_), typed) <= 0;
  });
  const RecordNumber earlier = later ? typed_.Previous(later) : typed_.RecordAt(typed_.Count() - 1);
  const TypeAheadMatch above{earlier, MatchLength(earlier, typed)};
  const TypeAheadMatch below{later, MatchLength(later, typed)};
  return later != kNoRecord && below.length >= above.length ? below : above;
}

}  // namespace kiv
