/*
 * Keeps the merged rows, their order and, for each segment, a map from record to row that must
 * agree with the slots in the rows. Merge opens a place in the run of a key and Withdraw closes
 * one, and both report the rows they touched, so that an outline can follow. A row that Withdraw
 * empties stays until RemoveRow is called, whereas RemoveSegment drops emptied rows itself.
 */
#include "kiv/grid/model/merged_rows.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

namespace kiv {

std::string Key_Text(const GridOrderKey& key) { return fmt::to_string(fmt::join(key, " ")); }

RecordNumber CUGSet::GetRecord(int segment, MergedRowId row) const {
  return row ? Row(row).records[segment] : kNoRecord;
}

MergedRowId CUGSet::RowOf(int segment, RecordNumber record) const {
  const auto found = rowOfRecord_[segment].find(record);
  return found == rowOfRecord_[segment].end() ? 0 : found->second;
}

MergedRowId CUGSet::FindKeyText(std::string_view text) const {
  const MergedRowId row =
      order_.FirstNot([&](MergedRowId other) { return Key_Text(Row(other).key) < text; });
  return row && Key_Text(Row(row).key) == text ? row : 0;
}

// Clearing a slot leaves the map alone, so the caller must take the old record out of it first.
void CUGSet::SetRecord(int segment, MergedRowId row, RecordNumber record) {
  rows_.at(row).records[segment] = record;
  if (record != kNoRecord) rowOfRecord_[segment][record] = row;
}

bool CUGSet::IsEmpty(MergedRowId row) const {
  return std::ranges::count(Row(row).records, kNoRecord) == kMaxSegments;
}

MergeChange CUGSet::Merge(int segment, RecordNumber record, const GridOrderKey& key,
                          const std::function<bool(RecordNumber)>& showsLater) {
  MergeChange change;
  const MergedRowId afterRun =
      order_.FirstNot([&](MergedRowId row) { return Row(row).key <= key; });
  MergedRowId vacant = afterRun ? order_.Previous(afterRun) : order_.RecordAt(Count() - 1);
  if (!HasKey(vacant, key) || GetRecord(segment, vacant) != kNoRecord) {
    vacant = change.added = ++lastId_;
    rows_[vacant].key = key;
    order_.InsertBefore(vacant, afterRun);
  }
  // Works upward from the free slot and moves later records down. If rows 1 to 3 hold records 10,
  // 20 and 30, and 15 belongs after 10, row 4 is added, 30 moves to it, 20 to row 3, and 15 ends
  // in row 2.
  for (MergedRowId row = order_.Previous(vacant); HasKey(row, key); row = order_.Previous(row)) {
    const RecordNumber other = GetRecord(segment, row);
    if (other == kNoRecord) continue;
    if (!showsLater(other)) break;
    SetRecord(segment, vacant, other);
    change.altered.push_back(std::exchange(vacant, row));
  }
  SetRecord(segment, vacant, record);
  change.altered.push_back(vacant);
  return change;
}

MergeChange CUGSet::Withdraw(int segment, RecordNumber record) {
  MergeChange change;
  MergedRowId vacant = RowOf(segment, record);
  if (!vacant) return change;
  rowOfRecord_[segment].erase(record);
  // The reference stays valid throughout the loop, since no row is erased here.
  const GridOrderKey& key = Row(vacant).key;
  for (MergedRowId row = order_.Next(vacant); HasKey(row, key); row = order_.Next(row)) {
    const RecordNumber other = GetRecord(segment, row);
    if (other == kNoRecord) continue;
    SetRecord(segment, vacant, other);
    change.altered.push_back(std::exchange(vacant, row));
  }
  SetRecord(segment, vacant, kNoRecord);
  if (IsEmpty(vacant)) {
    change.emptied = vacant;
  } else {
    change.altered.push_back(vacant);
  }
  return change;
}

void CUGSet::RemoveRow(MergedRowId row) {
  order_.Remove(row);
  rows_.erase(row);
}

void CUGSet::RemoveSegment(int segment) {
  // Taking the whole map clears the entries that SetRecord would leave behind.
  for (const auto& [record, row] : std::exchange(rowOfRecord_[segment], {})) {
    SetRecord(segment, row, kNoRecord);
    if (IsEmpty(row)) RemoveRow(row);
  }
}

void CUGSet::Renumber(int segment, RecordNumber from, RecordNumber to) {
  const auto renumbered = rowOfRecord_[segment].extract(from);
  if (renumbered) SetRecord(segment, renumbered.mapped(), to);
}

}  // namespace kiv
