// The rows of one segment, in three orders: as its file has them, as they are shown, and by the
// column in which typing searches. Texts compare by their bytes, and a newcomer follows its equals.
#pragma once

#include <string_view>
#include <unordered_map>

#include "kiv/grid/model/cell.h"
#include "kiv/grid/model/order_spec.h"
#include "kiv/grid/model/row_index.h"

namespace kiv {

struct TypeAheadMatch {
  RecordNumber record = kNoRecord;
  size_t length = 0;  // of the typed text that it begins with
};

class GridRowCache {
 public:
  // Its columns are numbered in a run.
  void AddColumn(int column);
  int FirstColumn() const { return firstColumn_; }
  int ColumnCount() const { return static_cast<int>(totals_.size()); }

  int Count() const { return shown_.Count(); }
  const RowIndex& Loaded() const { return loaded_; }
  const RowIndex& Shown() const { return shown_; }
  // Null when the record is not loaded, or the column is another segment's.
  const StoredRow* Row(RecordNumber record) const;
  const StoredCell* Cell(RecordNumber record, int column) const;
  double Total(int column) const;

  void Assign(std::vector<StoredRow> rows);
  // `successor` is the next loaded record in the file, if any. The record must be absent.
  void Insert(StoredRow row, RecordNumber successor);
  void Remove(RecordNumber record);
  void Renumber(RecordNumber from, RecordNumber to);

  // Without keys, rows show in the file's order.
  void Resort(std::vector<SortKey> keys, bool reversed);
  bool IsReversed() const { return reversed_; }

  void SortByColumn(int typeAheadColumn);
  // The record whose text shares most with `typed`, in any letter case; none without such a column.
  std::optional<TypeAheadMatch> TypeAhead(std::string_view typed) const;
  size_t MatchLength(RecordNumber record, std::string_view typed) const;

 private:
  std::string_view TextOf(const StoredRow& row, int column) const;
  bool ShowsBefore(const StoredRow& a, const StoredRow& b) const;
  bool TypesBefore(const StoredRow& a, const StoredRow& b) const;
  using Order = bool (GridRowCache::*)(const StoredRow&, const StoredRow&) const;
  std::vector<RecordNumber> SortedBy(Order before) const;
  // The same as SortedBy(&GridRowCache::ShowsBefore), in fewer reads of the rows.
  std::vector<RecordNumber> SortedShown() const;
  void InsertInOrder(RowIndex& index, const StoredRow& row, Order before);
  void SortShown();
  void SortTyped();
  void AddToTotals(const StoredRow& row, int sign);

  int firstColumn_ = 0;
  std::unordered_map<RecordNumber, StoredRow> rows_;
  RowIndex loaded_;
  RowIndex shown_;
  RowIndex typed_;
  std::vector<SortKey> keys_;
  bool reversed_ = false;
  int typeAheadColumn_ = kNoColumn;
  std::vector<long double> totals_;  // wide, since a day of changes is added and taken away
};

}  // namespace kiv
