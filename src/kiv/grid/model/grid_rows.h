// Which record each segment shows in each row of a grid. Segments stand side by side, each in its
// own order, unless they are merged by key; merged rows can also be grouped in an outline.
#pragma once

#include <deque>
#include <map>

#include "kiv/grid/model/outline.h"
#include "kiv/grid/model/row_cache.h"

namespace kiv {

enum class MergeMode { None = 0, Ascending = 1, Descending = 2 };

struct SortMark {
  bool active = false;
  bool descending = false;
};

class GridRows {
 public:
  GridRows();
  GridRows(const GridRows&) = delete;
  GridRows& operator=(const GridRows&) = delete;

  // --- Set-up, before there are rows. Columns are numbered in the order in which they are bound.

  void BindColumn(int segment);
  void SetSegmentCount(int count);
  void SetMergeMode(MergeMode mode);

  int ColumnCount() const { return static_cast<int>(segmentOfColumn_.size()); }
  int SegmentCount() const { return static_cast<int>(segments_.size()); }
  // 0 for a column that does not exist.
  int GetColumnSegmentIndex(int column) const;
  const GridRowCache& Cache(int segment) const { return segments_[segment].cache; }
  bool IsMerged() const { return merged_; }
  bool IsGrouped() const { return merged_ && outline_.Depth() > 0; }
  GroupOutline& Outline() { return outline_; }
  const GroupOutline& Outline() const { return outline_; }
  const CUGSet& Merged() const { return set_; }

  // --- Rows. What does not exist, or is hidden, is kNoRecord, kNoRow or 0.

  int RowCount() const;
  RecordNumber RecordAtRow(int segment, int row) const;
  int RowOfRecord(int segment, RecordNumber record) const;
  MergedRowId MergedRowAt(int row) const { return merged_ ? MergedOrder().RecordAt(row) : 0; }
  int RowOfMerged(MergedRowId row) const { return MergedOrder().PositionOf(row); }

  // --- Changes

  void Assign(int segment, std::vector<StoredRow> rows);
  // Empties the merged rows, and forgets which groups were open, before all segments load again.
  void ResetMerge();
  // Adds the record, or replaces it. `successor` is the next loaded record in its file.
  void Put(int segment, StoredRow row, RecordNumber successor);
  void Remove(int segment, RecordNumber record);
  void Renumber(int segment, RecordNumber from, RecordNumber to);

  // --- Order

  // False for an invalid one, of which the entries before the fault still count.
  bool ApplySegmentOrder(int segment, std::string_view specification);
  // None when the column offers no order.
  std::optional<SortMark> SortMarkOf(int column) const;
  // Sorts by the column, or the other way round when it does already.
  void ActivateSortMark(int column);
  // Where typing searches when the current column is this one.
  int TypeAheadSegment(int currentColumn) const;

 private:
  struct SortChoice {
    OrderEntry entry;
    bool reversed = false;
  };
  struct Segment {
    GridRowCache cache;
    std::map<int, SortChoice> choices;  // by column
    int activeColumn = kNoColumn;
  };
  static constexpr int kNoSegment = -1;

  const RowIndex& MergedOrder() const { return IsGrouped() ? outline_.Shown() : set_.Order(); }
  bool MergedRowsInOrder(MergedRowId a, MergedRowId b) const;
  void MergeSegment(int segment);
  void Settle(const MergeChange& change);
  void Activate(int segment, int column);

  std::deque<Segment> segments_;
  std::vector<int> segmentOfColumn_;
  CUGSet set_;
  GroupOutline outline_;
  bool merged_ = false;
  bool mergeReversed_ = false;
  int sortSegment_ = kNoSegment;  // the one whose order an outline follows
  int typeAheadSegment_ = 0;
  bool typesInCurrentSegment_ = false;
};

}  // namespace kiv
