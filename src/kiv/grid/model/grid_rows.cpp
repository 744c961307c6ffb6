/*
 * Keeps the rows of a grid whose columns are divided into segments, and translates between row and
 * record numbers. Each segment has its own cache of rows and its own sort choices. Unmerged, the
 * segments stand side by side; merged, set_ joins their records into common rows by key, and
 * outline_ is kept in step while the grid is grouped. Loading or sorting a segment therefore ends
 * in MergeSegment, and single records go through Settle.
 */
#include "kiv/grid/model/grid_rows.h"

#include <algorithm>

namespace kiv {

GridRows::GridRows()
    : segments_(1),
      outline_(set_, [this](MergedRowId a, MergedRowId b) { return MergedRowsInOrder(a, b); }) {}

void GridRows::SetSegmentCount(int count) { segments_.resize(std::max(count, SegmentCount())); }

void GridRows::BindColumn(int segment) {
  SetSegmentCount(segment + 1);
  segments_[segment].cache.AddColumn(ColumnCount());
  segmentOfColumn_.push_back(segment);
}

// Only the flags change here; rows already held are merged when their segment is next assigned or
// sorted. ApplySegmentOrder reads merged_, so the mode has to be set before it.
void GridRows::SetMergeMode(MergeMode mode) {
  merged_ = mode != MergeMode::None;
  mergeReversed_ = mode == MergeMode::Descending;
}

int GridRows::GetColumnSegmentIndex(int column) const {
  return column >= 0 && column < ColumnCount() ? segmentOfColumn_[column] : 0;
}

int GridRows::RowCount() const {
  if (merged_) return MergedOrder().Count();
  int count = 0;
  for (const Segment& segment : segments_) count = std::max(count, segment.cache.Count());
  return count;
}

RecordNumber GridRows::RecordAtRow(int segment, int row) const {
  return merged_ ? set_.GetRecord(segment, MergedRowAt(row)) : Cache(segment).Shown().RecordAt(row);
}

int GridRows::RowOfRecord(int segment, RecordNumber record) const {
  return merged_ ? RowOfMerged(set_.RowOf(segment, record))
                 : Cache(segment).Shown().PositionOf(record);
}

bool GridRows::MergedRowsInOrder(MergedRowId a, MergedRowId b) const {
  if (sortSegment_ != kNoSegment) {
    const GridRowCache& cache = Cache(sortSegment_);
    const RecordNumber inA = set_.GetRecord(sortSegment_, a);
    const RecordNumber inB = set_.GetRecord(sortSegment_, b);
    if (inA && inB) return cache.Shown().PositionOf(inA) < cache.Shown().PositionOf(inB);
    // Only one of the rows has a record in the sorting segment: that row goes first, or last when
    // the segment is reversed. When neither has one, the merge order below decides.
    if (inA || inB) return (inA != kNoRecord) != cache.IsReversed();
  }
  if (mergeReversed_) std::swap(a, b);
  return set_.Order().PositionOf(a) < set_.Order().PositionOf(b);
}

void GridRows::MergeSegment(int segment) {
  if (!merged_) return;
  const GridRowCache& cache = Cache(segment);
  set_.RemoveSegment(segment);
  for (RecordNumber record : cache.Shown().All()) {
    // The records arrive in shown order, so none that is already merged shows later than the new
    // one. Put has to compare positions instead.
    set_.Merge(segment, record, cache.Row(record)->key, [](RecordNumber) { return false; });
  }
  if (IsGrouped()) outline_.Rebuild();
}

void GridRows::Assign(int segment, std::vector<StoredRow> rows) {
  segments_[segment].cache.Assign(std::move(rows));
  MergeSegment(segment);
}

void GridRows::ResetMerge() {
  if (!merged_) return;
  set_.Clear();
  outline_.ForgetChoices();
  outline_.Rebuild();
}

void GridRows::Settle(const MergeChange& change) {
  // The outline learns of the change while the emptied row still exists in the set.
  if (IsGrouped()) outline_.Apply(change);
  if (change.emptied) set_.RemoveRow(change.emptied);
}

void GridRows::Put(int segment, StoredRow row, RecordNumber successor) {
  GridRowCache& cache = segments_[segment].cache;
  const RecordNumber record = row.record;
  Remove(segment, record);
  cache.Insert(std::move(row), successor);
  if (!merged_) return;
  const int position = cache.Shown().PositionOf(record);
  auto showsLater = [&](RecordNumber other) { return cache.Shown().PositionOf(other) > position; };
  Settle(set_.Merge(segment, record, cache.Row(record)->key, showsLater));
}

void GridRows::Remove(int segment, RecordNumber record) {
  // MergedRowsInOrder asks the cache for the positions of records in the set, so a record leaves
  // the set before it leaves the cache.
  if (merged_) Settle(set_.Withdraw(segment, record));
  segments_[segment].cache.Remove(record);
}

void GridRows::Renumber(int segment, RecordNumber from, RecordNumber to) {
  // With equal numbers, the Remove below would drop the very row that is to be renumbered.
  if (from == to || to == kNoRecord || !Cache(segment).Row(from)) return;
  Remove(segment, to);
  segments_[segment].cache.Renumber(from, to);
  set_.Renumber(segment, from, to);
}

bool GridRows::ApplySegmentOrder(int segment, std::string_view specification) {
  const GridOrderSpec spec = Parse_Order_Spec(specification, ColumnCount());
  auto& choices = segments_[segment].choices;
  choices.clear();
  // The first entry is active unless others are marked as chosen, of which the last one wins.
  int active = spec.entries.empty() ? kNoColumn : spec.entries.front().column;
  for (const OrderEntry& entry : spec.entries) {
    choices[entry.column] = {entry, merged_ && entry.descending};
    if (!entry.chosen) continue;
    active = entry.column;
    sortSegment_ = entry.ordersByMergeKey ? kNoSegment : segment;
  }
  Activate(segment, active);
  return spec.valid;
}

void GridRows::Activate(int index, int column) {
  Segment& segment = segments_[index];
  segment.activeColumn = column;
  const SortChoice choice = column == kNoColumn ? SortChoice{} : segment.choices.at(column);
  // Segment 0 can name a type-ahead column of another segment, whose cache is then sorted by it. A
  // later segment sorts its own cache, and from then on typing follows the current column.
  if (const int typed = choice.entry.typeAheadColumn; typed != kNoColumn) {
    if (index == 0) typeAheadSegment_ = GetColumnSegmentIndex(typed);
    typesInCurrentSegment_ |= index > 0;
    segments_[index > 0 ? index : typeAheadSegment_].cache.SortByColumn(typed);
  }
  segment.cache.Resort(choice.entry.keys, choice.reversed);
  MergeSegment(index);
}

std::optional<SortMark> GridRows::SortMarkOf(int column) const {
  const Segment& segment = segments_[GetColumnSegmentIndex(column)];
  const auto found = segment.choices.find(column);
  if (found == segment.choices.end() || found->second.entry.keys.empty()) return std::nullopt;
  const SortChoice& choice = found->second;
  // An unmerged descending entry starts with reversed false, and false != true gives descending.
  // Merged, it starts with reversed true, and true != false gives the same. Reversing either makes
  // it ascending.
  return SortMark{.active = column == segment.activeColumn,
                  .descending = choice.reversed != (!merged_ && choice.entry.descending)};
}

void GridRows::ActivateSortMark(int column) {
  const std::optional<SortMark> mark = SortMarkOf(column);
  if (!mark) return;
  const int segment = GetColumnSegmentIndex(column);
  SortChoice& choice = segments_[segment].choices.at(column);
  // The first click on a column takes up the direction it had; a click on the active one reverses
  // it.
  if (mark->active) choice.reversed = !choice.reversed;
  if (merged_) {
    const OrderEntry& entry = choice.entry;
    sortSegment_ = entry.ordersByMergeKey ? kNoSegment : segment;
    if (entry.ordersByMergeKey && !entry.keepsMergeDirection) mergeReversed_ = choice.reversed;
  }
  // This comes last because it merges the segment again, under the sort segment and direction set
  // above.
  Activate(segment, column);
}

int GridRows::TypeAheadSegment(int currentColumn) const {
  return typesInCurrentSegment_ ? GetColumnSegmentIndex(currentColumn) : typeAheadSegment_;
}

}  // namespace kiv
