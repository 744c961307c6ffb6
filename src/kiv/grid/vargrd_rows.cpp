// Changes to the rows, under a cursor that stays on its record.

#include <algorithm>

#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/message_numbers.h"
#include "qz/base/clock.h"

namespace kiv {
namespace {

constexpr auto kRedisplayNoticeDelay = std::chrono::milliseconds(400);

}  // namespace

// A new row takes up a grid row that rows_ does not count. With newRow_ at 3, grid row 2 is model
// row 2, grid row 3 has none, and grid row 4 is model row 3.
int C_VARGRD::ModelRow(int row) const {
  if (newRow_ == kNoRow || row < newRow_) return row;
  return row == newRow_ ? kNoRow : row - 1;
}

int C_VARGRD::GridRow(int modelRow) const {
  return newRow_ != kNoRow && modelRow >= newRow_ ? modelRow + 1 : modelRow;
}

RecordNumber C_VARGRD::RecordAtRow(int segment, int row) const {
  return rows_.RecordAtRow(segment, ModelRow(row));
}

RecordNumber C_VARGRD::RecordAtCell(int column, int row) const {
  return RecordAtRow(rows_.GetColumnSegmentIndex(column), row);
}

int C_VARGRD::RowOfRecord(int segment, RecordNumber record) const {
  return GridRow(rows_.RowOfRecord(segment, record));
}

// Take this before rows_ changes, because it reads the record and merged row through the present
// order. ReturnTo then uses it to find the cursor again.
C_VARGRD::CursorPlace C_VARGRD::PlaceOfCursor() const {
  return {CurrentSegment(), RecordAtRow(CurrentSegment(), currentRow_),
          rows_.MergedRowAt(ModelRow(currentRow_)), IsRowInView(currentRow_)};
}

// A cursor that the user has scrolled away from does not pull the view back.
void C_VARGRD::ReturnTo(const CursorPlace& place) {
  // A new row has no record to look for, so the cursor stays on it. It is only pulled up if fewer
  // model rows remain, at the lowest to just after the last one.
  if (HasNewRow()) {
    currentRow_ = newRow_ = std::min(newRow_, rows_.RowCount());
    return UpdateScrollBars();
  }
  MergedRowId merged = rows_.Merged().RowOf(place.segment, place.record);
  if (!merged && rows_.Merged().Order().Contains(place.merged)) merged = place.merged;
  if (merged && rows_.IsGrouped()) merged = rows_.Outline().ShownFor(merged);
  // There is no new row at this point, so model rows and grid rows are the same and need no
  // conversion.
  int row = merged ? rows_.RowOfMerged(merged) : rows_.RowOfRecord(place.segment, place.record);

  const bool lostItsRecord = row == kNoRow && place.record != kNoRecord;
  // A cursor whose row is gone keeps its index, cut to the rows that are left: index 9 with 5 rows
  // becomes 4. When whole rows are selected, it stays on no row instead if its record was lost or
  // it had none before.
  if (row == kNoRow && !(SelectsWholeRows() && (lostItsRecord || currentRow_ == kNoRow))) {
    row = std::min(std::max(currentRow_, 0), RowCount() - 1);
  }
  currentRow_ = row;
  if (place.inView && row != kNoRow) {
    // The view moves only as far as it must. With 10 visible rows and the cursor on 25, topRow_
    // may be 16 to 25, so 0 becomes 16 and 20 stays. Counting at least one visible row keeps the
    // lower bound from passing the upper.
    topRow_ = std::clamp(topRow_, row - std::max(VisibleRowCount(), 1) + 1, row);
  }
  UpdateScrollBars();
  if (CurrentRecordNumber() == place.record) return;
  if (IsEditing()) {
    CancelInPlaceEdit();
    DropOverlaidContent(place.segment, place.record);
  }
  PostRowSync();
}

void C_VARGRD::ScheduleRedisplayNotice() {
  // A notice is already due if the flag was set, so a burst of changes posts one message until the
  // next paint.
  if (std::exchange(awaitsPaint_, true)) return;
  Delayed_Post_Message(Handle(), VWM_DEFERRED_REPAINT, 0, 0, kRedisplayNoticeDelay);
}

void C_VARGRD::ReloadSegment(int segment, std::vector<StoredRow> rows, bool startsAfresh) {
  const CursorPlace place = PlaceOfCursor();
  if (startsAfresh) rows_.ResetMerge();
  rows_.Assign(segment, std::move(rows));

  // This looks in the newly assigned rows, so it must run after Assign. Selections and overlays of
  // vanished records go, but overlays keyed by a row of 0 or less stay.
  auto isGone = [&](int64_t record) { return !rows_.Cache(segment).Row(record); };
  std::erase_if(selected_[segment], isGone);
  std::erase_if(overlays_, [&](const auto& overlay) {
    const auto [row, column] = overlay.first;
    return row > 0 && rows_.GetColumnSegmentIndex(column) == segment && isGone(row);
  });
  ReturnTo({place.segment, place.record, startsAfresh ? 0 : place.merged, place.inView});
  ScheduleRedisplayNotice();
}

void C_VARGRD::OnRecordChanged(int segment, StoredRow row, RecordNumber successor) {
  const CursorPlace place = PlaceOfCursor();
  const RecordNumber record = row.record;
  // Both this and the record number have to be read before Put, which takes over the row and
  // stores the record.
  const bool isNew = !rows_.Cache(segment).Row(record);
  rows_.Put(segment, std::move(row), successor);
  DropOverlaidContent(segment, record);
  ReturnTo(place);
  if (isNew) {
    ScheduleRedisplayNotice();
    if (style_.followsNewRecords) Follow({segment, record});
  }
}

void C_VARGRD::OnRecordDeleted(int segment, RecordNumber record) {
  if (!rows_.Cache(segment).Row(record)) return;
  const CursorPlace place = PlaceOfCursor();
  rows_.Remove(segment, record);
  selected_[segment].erase(record);
  const GridRowCache& cache = rows_.Cache(segment);
  // Overlays are ordered by record, then column, so one segment's cells of a record lie side by
  // side. With a first column of 4 and 3 columns, 4 to 6 are erased and other segments keep
  // theirs.
  overlays_.erase(overlays_.lower_bound({record, cache.FirstColumn()}),
                  overlays_.lower_bound({record, cache.FirstColumn() + cache.ColumnCount()}));
  ReturnTo(place);
  ScheduleRedisplayNotice();
}

void C_VARGRD::OnRecordRenumbered(int segment, RecordNumber from, RecordNumber to) {
  if (from == to || !rows_.Cache(segment).Row(from)) return;
  // A record that already has the new number is removed first, so that its selection and overlays
  // do not pass to the renumbered one.
  OnRecordDeleted(segment, to);
  if (segment == CurrentSegment() && editedRecord_ == from) editedRecord_ = to;
  if (selected_[segment].erase(from) != 0) selected_[segment].insert(to);
  DropOverlaidContent(segment, from);
  rows_.Renumber(segment, from, to);
}

bool C_VARGRD::ApplySegmentOrder(int segment, std::string_view specification) {
  const CursorPlace place = PlaceOfCursor();
  const bool valid = rows_.ApplySegmentOrder(segment, specification);
  ReturnTo(place);
  return valid;
}

void C_VARGRD::SortByColumn(int column) {
  const CursorPlace place = PlaceOfCursor();
  rows_.ActivateSortMark(column);
  ReturnTo(place);
}

void C_VARGRD::SetLevelState(int level, LevelState state) {
  if (!rows_.IsGrouped() || rows_.Outline().StateOfLevel(level) == state) return;
  const CursorPlace place = PlaceOfCursor();
  rows_.Outline().SetLevelState(level, state);
  ReturnTo(place);
  owner_.OnLevelStatesChanged();
}

void C_VARGRD::SetGroupState(MergedRowId row, int level, LevelState state) {
  const CursorPlace place = PlaceOfCursor();
  const LevelState before = rows_.Outline().StateOfLevel(level);
  rows_.Outline().SetGroupState(row, level, state);
  ReturnTo(place);
  // Changing one group may or may not alter the state of its whole level, so the owner is told
  // only if that differs.
  if (rows_.Outline().StateOfLevel(level) != before) owner_.OnLevelStatesChanged();
}

void C_VARGRD::Follow(PendingRecord added) {
  followed_ = added;
  FollowWhenIdle();
}

void C_VARGRD::FollowWhenIdle() {
  // With the last activity at 100, 5 idle seconds and the clock at 103, the timer is set for the
  // remaining 2.
  const int64_t wait = int64_t{lastActivity_} + style_.followIdleSeconds - Clock_Time_Seconds();
  if (style_.followIdleSeconds > 0 && wait > 0) {
    return Set_Timer(Handle(), kFollowTimer, std::chrono::seconds(wait));
  }
  Kill_Timer(Handle(), kFollowTimer);
  // The row is looked up only now, since rows may have moved during the wait. Taking the record
  // out means that a follow refused below is dropped, not put off.
  const int row = RowOfRecord(followed_.segment, std::exchange(followed_.record, kNoRecord));
  if (row == kNoRow || SelectsWholeRows() || IsEditing() || HasNewRow()) return;
  SetCurrentRow(row);
  PostRowSync();
}

}  // namespace kiv
