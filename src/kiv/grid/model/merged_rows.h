// The rows of a merged grid, in the order of their keys. Records of different segments that have
// the same key share a row; those of one segment make a run of rows.
#pragma once

#include <functional>
#include <string_view>
#include <unordered_map>

#include "kiv/grid/model/cell.h"
#include "kiv/grid/model/row_index.h"

namespace kiv {

// Stays the same while rows come and go around it. 0 is none.
using MergedRowId = RowIndex::Number;

struct MergedRow {
  GridOrderKey key;
  std::array<RecordNumber, kMaxSegments> records{};
};

struct MergeChange {
  MergedRowId added = 0;
  MergedRowId emptied = 0;           // still there, until RemoveRow
  std::vector<MergedRowId> altered;  // those that hold another record now
};

std::string Key_Text(const GridOrderKey& key);

class CUGSet {
 public:
  int Count() const { return order_.Count(); }
  const RowIndex& Order() const { return order_; }
  const MergedRow& Row(MergedRowId row) const { return rows_.at(row); }
  RecordNumber GetRecord(int segment, MergedRowId row) const;
  MergedRowId RowOf(int segment, RecordNumber record) const;
  MergedRowId FindKeyText(std::string_view text) const;

  // The record joins the last row of its run, or a new one; then it changes places with those of
  // its segment that `showsLater`.
  MergeChange Merge(int segment, RecordNumber record, const GridOrderKey& key,
                    const std::function<bool(RecordNumber)>& showsLater);
  // The segment's later records in the run move up.
  MergeChange Withdraw(int segment, RecordNumber record);
  void RemoveRow(MergedRowId row);
  void RemoveSegment(int segment);
  void Renumber(int segment, RecordNumber from, RecordNumber to);
  void Clear() { *this = {}; }

 private:
  void SetRecord(int segment, MergedRowId row, RecordNumber record);
  bool HasKey(MergedRowId row, const GridOrderKey& key) const { return row && Row(row).key == key; }
  bool IsEmpty(MergedRowId row) const;

  RowIndex order_;
  std::unordered_map<MergedRowId, MergedRow> rows_;
  std::array<std::unordered_map<RecordNumber, MergedRowId>, kMaxSegments> rowOfRecord_;
  MergedRowId lastId_ = 0;
};

}  // namespace kiv
