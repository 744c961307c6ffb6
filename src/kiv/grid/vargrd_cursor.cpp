// The current cell, and the selected rows.

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "kiv/grid/vargrd.h"
#include "qz/base/clock.h"

namespace kiv {

// Keeps the current cell as a shown position and a row, and the selection as a set of records for
// each segment. Programs move through SetCurrentRow, SetCurrentPosition and GotoRecord, while keys
// and mouse go through MoveByUser, which also updates the selection and tells the owner. Holding
// records instead of rows lets a selection survive reordering; SelectedRows turns them back into
// rows. While hasSelection_ is set the selection decides what is highlighted, otherwise the
// current row does.
int C_VARGRD::CurrentColumn() const {
  return shown_.empty() ? kNoColumn : shown_[currentPosition_].column;
}

RecordNumber C_VARGRD::CurrentRecordOf(int segment) const {
  return HasNewRow() ? kNoRecord : rows_.RecordAtRow(segment, currentRow_);
}

// Also scrolls the row into view when it has not changed. With 10 visible rows and topRow_ 3, row
// 25 gives top row 16, while row 5 leaves it at 3.
void C_VARGRD::SetCurrentRow(int row) {
  row = std::clamp(row, kNoRow, RowCount() - 1);
  if (row != currentRow_) ClearSelection();
  currentRow_ = row;
  const int page = std::max(VisibleRowCount(), 1);
  ScrollTo(row == kNoRow ? topRow_ : std::clamp(topRow_, row - page + 1, row), leftPosition_);
}

void C_VARGRD::SetCurrentPosition(int position) {
  if (shown_.empty()) return;
  currentPosition_ = std::clamp(position, 0, static_cast<int>(shown_.size()) - 1);
  int left = std::min(leftPosition_, currentPosition_);
  // The right edge of the column. Columns are scrolled off on the left until it fits; a column
  // wider than the data area ends up first.
  const int right = LeftOfPosition(currentPosition_ + 1);
  while (left < currentPosition_ && right - LeftOfPosition(left) > DataArea().Width()) ++left;
  ScrollTo(topRow_, left);
}

// Whole-row grids look for the alternative and stay put if nothing is current; the others look for
// the record and fall back to row 0 if it has no row.
void C_VARGRD::GotoRecord(RecordNumber record, RecordNumber alternative) {
  if (SelectsWholeRows() && currentRow_ == kNoRow) return;
  const int row = RowOfRecord(CurrentSegment(), SelectsWholeRows() ? alternative : record);
  if (!SelectsWholeRows()) {
    if (std::max(row, 0) != currentRow_) SetCurrentRow(std::max(row, 0));
  } else if (row != currentRow_) {
    SetCurrentRow(row);
    PostRowSync();
  }
}

// Without merged rows the key is the row number counted from 1: "0007" moves to row 6, and row 6
// returns "0007". Text that is no number gives -1 and moves nothing.
std::string C_VARGRD::KeyText(std::string_view given) {
  const int row = rows_.IsMerged() ? rows_.RowOfMerged(rows_.Merged().FindKeyText(given))
                                   : std::atoi(std::string(given).c_str()) - 1;
  if (!given.empty() && row >= 0) {
    SetCurrentRow(row);
    PostRowSync();
  }
  if (!rows_.IsMerged()) return fmt::format("{:04}", currentRow_ + 1);
  const MergedRowId current = rows_.MergedRowAt(ModelRow(currentRow_));
  return current ? Key_Text(rows_.Merged().Row(current).key) : "";
}

void C_VARGRD::PostRowSync() { Post_Message_Once(Handle(), VWM_GRID_ROW_SYNC); }

void C_VARGRD::NoteUserActivity() { lastActivity_ = Clock_Time_Seconds(); }

void C_VARGRD::MoveByUser(int position, int row, Extend extend) {
  if (RowCount() == 0 || shown_.empty()) return;
  NoteUserActivity();
  row = std::clamp(row, 0, RowCount() - 1);
  const int oldRow = currentRow_;
  if (style_.multiSelect == MultiSelectMode::Off || oldRow == kNoRow) extend = Extend::No;

  const bool hadSelection = hasSelection_;
  // Saved before SetCurrentRow, which clears the selection when the row changes.
  auto earlier = std::exchange(selected_, {});
  // A range keeps its anchor while the selection lasts: from row 4, two steps down with Shift
  // select 4 to 6, and one step back leaves 4 to 5.
  if (extend == Extend::Toggle || !hadSelection) {
    const int anchor = extend == Extend::Range ? oldRow : row;
    selectionAnchor_ = {CurrentSegment(), RecordAtRow(CurrentSegment(), anchor)};
  }
  SetCurrentRow(row);
  SetCurrentPosition(position);
  hasSelection_ = extend != Extend::No;
  if (extend == Extend::Range) {
    int anchor = RowOfRecord(selectionAnchor_.segment, selectionAnchor_.record);
    if (anchor == kNoRow) anchor = oldRow;
    for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i) Select(i, true);
  } else if (extend == Extend::Toggle) {
    selected_ = std::move(earlier);
    // The first toggle takes the row that was current into the selection too.
    if (!hadSelection) Select(oldRow, true);
    Select(row, !IsSelected(CurrentSegment(), row));
  }

  if (SelectsWholeRows()) owner_.NotifyOwner();
  // The owner may have destroyed the grid during the first call.
  if (IsAlive()) owner_.NotifyCellChange(CurrentColumn(), currentRow_, CurrentRecordNumber());
}

void C_VARGRD::DropCurrentRow() {
  SetCurrentRow(kNoRow);
  owner_.OnRowSync();
}

void C_VARGRD::Select(int row, bool selected) {
  for (int segment = 0; segment < rows_.SegmentCount(); ++segment) {
    const RecordNumber record = RecordAtRow(segment, row);
    if (selected && record != kNoRecord) {
      selected_[segment].insert(record);
    } else {
      // kNoRecord is not inserted, so segments with a gap in this row cannot match in IsSelected.
      selected_[segment].erase(record);
    }
  }
}

void C_VARGRD::ClearSelection() {
  if (std::exchange(hasSelection_, false)) selected_ = {};
}

// Where the segment has no record, the others decide.
bool C_VARGRD::IsSelected(int segment, int row) const {
  if (const RecordNumber record = RecordAtRow(segment, row)) {
    return selected_[segment].contains(record);
  }
  for (int other = 0; other < rows_.SegmentCount(); ++other) {
    if (selected_[other].contains(RecordAtRow(other, row))) return true;
  }
  return false;
}

bool C_VARGRD::IsHighlighted(int column, int row) const {
  if (hasSelection_) return IsSelected(rows_.GetColumnSegmentIndex(column), row);
  if (row != currentRow_) return false;
  if (SelectsWholeRows()) return true;
  return column == CurrentColumn() ? style_.highlightsCurrentCell : style_.highlightsCurrentRow;
}

std::vector<int> C_VARGRD::SelectedRows() const {
  // The set sorts the rows and merges those reached through several segments; kNoRow stands for
  // records without a row and is taken out below.
  std::set<int> rows{hasSelection_ ? kNoRow : currentRow_};
  for (int segment = 0; segment < rows_.SegmentCount(); ++segment) {
    for (RecordNumber record : selected_[segment]) rows.insert(RowOfRecord(segment, record));
  }
  rows.erase(kNoRow);
  return {rows.begin(), rows.end()};
}

std::vector<RecordNumber> C_VARGRD::SelectedRecords(int segment) const {
  std::vector<RecordNumber> records;
  for (int row : SelectedRows()) {
    const RecordNumber record = RecordAtRow(segment, row);
    // A row may be listed through another segment's record alone, so this segment's own record is
    // checked again.
    if (record != kNoRecord && (!hasSelection_ || IsSelected(segment, row)))
      records.push_back(record);
  }
  return records;
}

}  // namespace kiv
