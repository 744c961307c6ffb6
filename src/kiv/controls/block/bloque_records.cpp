// Loading records into the grid, and following their changes.
//
// A cell's procedures can change records, or close the form, while a row is being read. So the grid
// gets only whole rows, and notices that arrive meanwhile wait for their turn.

#include <algorithm>

#include "db/file_layer.h"
#include "db/idle_poll.h"
#include "kiv/controls/block/block_hooks.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/message_numbers.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/error_log_file.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

using namespace block_flags;
using enum RecordChangeOp;

// Ends the chase after a cell procedure that changes a record each time it shows.
constexpr int kMostRoundsOfNotices = 4;

// Passes on the hook's answer, which Exclusively keeps as the state to put back afterwards.
// Without a hook it is false.
bool Suspend_Effects(bool suspended) {
  const auto& suspend = Effect_Hooks().suspend;
  return suspend && suspend(suspended);
}

// These do not come down to one row, so the whole segment is read again.
bool Asks_For_Reload(RecordChangeOp operation) {
  return operation == Emptied || operation == Reopened || operation == Accumulated;
}

// A reload goes with the statements; the start of another program's change with the window events.
void Trace_Display(std::string_view what, const CVentanaControl& block,
                   LogDetailFlags letter = LogDetailFlags::Statements) {
  const std::string& name = block.GetDefinition().name;
  Trace(letter, "{} {} id : {}", what, name.empty() ? "Indefinido " : name, block.Id());
}

}  // namespace

int CVentanaControlBloque::GetGridRow() const { return grid_ ? grid_->TopRow() : 0; }

int CVentanaControlBloque::GetVisibleRowCount() const {
  return grid_ ? grid_->VisibleRowCount() : 0;
}

// While `busy_` is set, Take puts notices into `waiting_` instead of applying them. Only the
// outermost call sets the flag, works off the queue and reports the totals; a nested call just
// does its work and leaves the rest to the outer one.
void CVentanaControlBloque::Exclusively(const std::function<void()>& work) {
  if (std::exchange(busy_, true)) return work();
  const bool wasSuspended = Suspend_Effects(true);
  work();
  for (int round = 0; round < kMostRoundsOfNotices && !waiting_.empty(); ++round) {
    // The queue is emptied before its notices are applied, because applying them can run
    // procedures that queue more. Those wait for the next round, and what is left after the fourth
    // is dropped.
    for (const Notice& notice : std::exchange(waiting_, {})) {
      if (IsAlive()) Apply(notice);
    }
  }
  waiting_.clear();
  Suspend_Effects(wasSuspended);
  busy_ = false;
  // Comes after `busy_` is cleared, and once for the whole run, however many rows have changed.
  if (IsAlive()) ReportTotals();
}

void CVentanaControlBloque::OnRecordChange(const RecordChange& change) {
  // One segment's procedures may move the file before the next has its turn.
  std::vector<Notice> notices;
  for (int index = 0; index < std::ssize(segments_); ++index) {
    const GridSegment& segment = segments_[index];
    if (!segment.IsConcernedBy(change)) continue;
    // The grid still knows a renumbered row by its old number. For the other operations the record
    // is the one the segment stands on now, which is why it is noted before any notice is taken.
    const RecordNumber record =
        change.operation == Renumbered ? change.oldNumber : segment.CurrentRecord();
    notices.push_back({index, change.operation, record, change.newNumber});
  }
  for (const Notice& notice : notices) Take(notice);
  const bool alerts =
      change.operation == Added || change.operation == Deleting || change.operation == Rewritten;
  if (alerts && !notices.empty() && IsAlive()) PostAlert();
}

// The record number comes with the change, since the segment's own current record has nothing to
// do with what another program did. No alert is posted here.
void CVentanaControlBloque::OnRemoteRecordChange(const RemoteRecordChange& change) {
  for (int index = 0; index < std::ssize(segments_); ++index) {
    if (segments_[index].RegisteredFile() != change.file) continue;
    Trace_Display("INICIO-DESPLEGAR", *this, LogDetailFlags::Windows);
    Take({index, change.operation, change.record});
    Trace_Display("FIN-DESPLEGAR", *this);
  }
}

// Applies the notice at once when no other work is running, and queues it otherwise.
void CVentanaControlBloque::Take(const Notice& notice) {
  if (!IsAlive()) return;
  if (!busy_) return Exclusively([&] { Apply(notice); });

  // By the time of its turn, the number of a sequential file's record may be another's.
  const bool renumbers = segments_[notice.segment].IsSequential() &&
                         (notice.operation == Added || notice.operation == Deleting);
  if (renumbers || Asks_For_Reload(notice.operation)) {
    // A reload makes the segment's earlier notices pointless. With a rewrite of 5 and a deletion
    // of 7 waiting for segment 0, an Emptied leaves a single Reopened for that segment; notices of
    // other segments keep their place.
    std::erase_if(waiting_,
                  [&](const Notice& earlier) { return earlier.segment == notice.segment; });
    waiting_.push_back({notice.segment, Reopened});
  } else {
    waiting_.push_back(notice);
  }
}

// Runs only inside Exclusively, so that whatever the procedures set off is queued. A reload is
// sorted out first because it needs no record number; the other operations are ignored without
// one.
void CVentanaControlBloque::Apply(const Notice& notice) {
  const auto [index, operation, record, newNumber] = notice;
  const GridSegment& segment = segments_[index];
  if (Asks_For_Reload(operation)) return ReloadSegment(index);
  if (record == kNoRecord) return;
  switch (operation) {
    case Added:
      // The later rows must give up their numbers before the new record is read into the grid.
      // With 4, 5 and 6 loaded, an insertion at 4 turns them into 5, 6 and 7, and then 4 is free.
      // After the last record there is nothing to move.
      if (segment.IsSequential() && !segment.IsLastInFile(record)) ShiftRecords(index, record, 1);
      return SyncRecord(index, record);
    case Rewritten: return SyncRecord(index, record);
    case Deleting:
      // The row goes first, so that its number is free when the record after it moves down into
      // it.
      RemoveRecord(index, record);
      if (segment.IsSequential()) ShiftRecords(index, record + 1, -1);
      return;
    case Renumbered:
      // The record last notified keeps its identity under the new number.
      if (notified_.segment == index && notified_.record == record) notified_.record = newNumber;
      return grid_->OnRecordRenumbered(index, record, newNumber);
    case Reposition:
      if (index == grid_->CurrentSegment()) grid_->GotoRecord(record, record);
      return grid_->PostRowSync();
    default: return;
  }
}

// Renumbers the loaded rows from `first` on. For a step of 1 the highest goes first: with 4 and 5
// loaded, 5 becomes 6 and then 4 becomes 5, whereas the other way round 4 would land on a number
// still in use. A step of -1 needs the ascending order for the same reason.
void CVentanaControlBloque::ShiftRecords(int segment, RecordNumber first, int step) {
  std::vector<RecordNumber> records = grid_->Rows().Cache(segment).Loaded().All();
  std::erase_if(records, [first](RecordNumber record) { return record < first; });
  // Each moves into a number that has just been left.
  std::ranges::sort(records);
  if (step > 0) std::ranges::reverse(records);
  for (RecordNumber record : records) Apply({segment, Renumbered, record, record + step});
}

// Gives a whole row or none. The file is put back on the record before each cell, since the
// procedures of the cell before may have moved it, and reading stops once the record cannot be
// reached or the form has closed.
std::optional<StoredRow> CVentanaControlBloque::ReadRow(int index, RecordNumber record) {
  const GridSegment& segment = segments_[index];
  const GridRowCache& cache = grid_->Rows().Cache(index);
  // An error in showing the error log must not add to it.
  const bool showsErrorLog = Is_Error_Log_File(segment.File());
  auto isOnRecord = [&] { return IsAlive() && segment.EnsureRecord(record); };

  StoredRow row{record};
  row.cells.reserve(cache.ColumnCount());
  for (int i = 0; i < cache.ColumnCount() && isOnRecord(); ++i) {
    row.cells.push_back(loader_.LoadCell(cache.FirstColumn() + i));
  }
  // The count shows whether the loop stopped early. The record is checked once more because the
  // last cell's procedures may have moved the file too, and the order key below is taken from the
  // record the segment stands on.
  const bool complete = std::ssize(row.cells) == cache.ColumnCount() && isOnRecord();
  if (complete && grid_->Rows().IsMerged()) row.key = segment.OrderKeyText(keyPartCount_);
  if (showsErrorLog) Reset_Error_Log_File();
  return complete && IsAlive() ? std::optional(std::move(row)) : std::nullopt;
}

// Brings one row into line with the file. A record that cannot be found, that the segment does not
// show or that cannot be read whole loses its row; any other is put in before its successor.
void CVentanaControlBloque::SyncRecord(int index, RecordNumber record) {
  const GridSegment& segment = segments_[index];
  const GridSegment::SavedPlace place(segment);
  const bool belongs = segment.SeekInFile(record) && segment.ShowsCurrentRecord();
  std::optional<StoredRow> row = belongs ? ReadRow(index, record) : std::nullopt;
  if (!row) return RemoveRecord(index, record);

  const GridRowCache& cache = grid_->Rows().Cache(index);
  // The successor is the next record in file order that the grid has a row for. If 3 is
  // synchronized while 8 follows without a row and then 9 with one, it is 9; kNoRecord means that
  // none follows. The record is sought again first, as ReadRow may have left the file elsewhere.
  RecordNumber successor = segment.SeekRecord(record) ? segment.ReadNext() : kNoRecord;
  while (successor != kNoRecord && !cache.Row(successor)) successor = segment.ReadNext();

  // Asked before the grid takes the row, since this is what tells a rewritten record from one that
  // has just come in.
  const bool wasLoaded = cache.Row(record) != nullptr;
  // Somebody else's change shows in place of the cells entered so far, and is not written over.
  if (draft_ && draft_->segment == index && draft_->record == record) draft_.reset();
  // Needs the old row for comparison, so it has to come before the new one is moved into the grid.
  FlashChanges(index, *row);
  grid_->OnRecordChanged(index, std::move(*row), successor);
  // A procedure that rewrites the record it is told of is not told again.
  const bool isCurrent = index == grid_->CurrentSegment() && record == grid_->CurrentRecordNumber();
  if (wasLoaded && isCurrent && cellChangeDepth_ == 0) grid_->PostRowSync();
  if (!HasEffects(index)) return;
  if (wasLoaded) Call_If_Set(Effect_Hooks().reloadRecord, Handle(), segment.File(), record);
  AnnounceRecord(index, record);
}

// A record without a row is passed over, so a removal is not announced for something that was not
// shown.
void CVentanaControlBloque::RemoveRecord(int segment, RecordNumber record) {
  if (!grid_->Rows().Cache(segment).Row(record)) return;
  grid_->OnRecordDeleted(segment, record);
  AnnounceRemoval(segment, record);
}

void CVentanaControlBloque::FlashChanges(int segment, const StoredRow& row) {
  const GridRowCache& cache = grid_->Rows().Cache(segment);
  const StoredRow* before = cache.Row(row.record);
  // A record that is new to the grid has nothing to be compared with and does not flash.
  if (!before || !Runtime_Settings().flashChanges) return;
  for (int i = 0; i < cache.ColumnCount(); ++i) {
    const int column = cache.FirstColumn() + i;
    const ObjectItem& item = ItemOf(column).item;
    // Only the text counts: a cell whose look alone has changed does not flash.
    if (!(item.stepFlags & kFlashesChanges) || row.cells[i].text == before->cells[i].text) continue;
    if (!segments_[segment].EnsureRecord(row.record)) return;
    Colour colour = kColourUndefined;
    Resolve_Style(item.flashStyle, {{.element = scheme::kChangeFlash, .colour = &colour}},
                  GetColourTable());
    if (colour != kColourUndefined) grid_->FlashCell(column, row.record, colour);
  }
}

// Reads the segment from its first record to its last and hands the rows over in one go at the
// end, so the grid keeps showing the old ones meanwhile. Records that ReadRow cannot read whole
// are left out.
void CVentanaControlBloque::ReloadSegment(int index, bool startsAfresh) {
  const GridSegment& segment = segments_[index];
  Trace_Display("INICIO-DESPLEGAR", *this);
  Call_If_Set(Block_Hooks().setRemotePaging, false);
  Net_Idle_Poll(true);
  const GridSegment::SavedPlace place(segment);

  std::vector<StoredRow> rows;
  for (RecordNumber record = segment.ReadFirst(); record != kNoRecord;
       record = segment.ReadNext()) {
    std::optional<StoredRow> row = ReadRow(index, record);
    if (row) rows.push_back(std::move(*row));
    Net_Idle_Poll();
    // ReadNext goes on from where the file stands, so the walk may continue only from the record
    // just read.
    if (IsAlive() && segment.EnsureRecord(record)) continue;
    // The record went from under the walk, so the rest of the file is still to be read.
    if (!waiting_.empty()) Take({index, Reopened});
    break;
  }
  // Turned on again ahead of the test for a closed form, which would otherwise leave it off.
  Call_If_Set(Block_Hooks().setRemotePaging, true);
  Trace_Display("FIN-DESPLEGAR", *this);
  if (!IsAlive()) return;

  const GridRowCache& cache = grid_->Rows().Cache(index);
  RowIndex earlier;
  // The old numbers are noted before the grid exchanges its rows. With 1, 2 and 3 before and 2, 3
  // and 4 now, 2 and 3 are stepped, 4 is announced as a record and 1 as a removal.
  if (HasEffects(index)) earlier.Assign(cache.Loaded().All());
  grid_->ReloadSegment(index, std::move(rows), startsAfresh);
  if (!HasEffects(index)) return;
  for (RecordNumber record : cache.Loaded().All()) {
    if (earlier.Contains(record)) {
      Call_If_Set(Effect_Hooks().stepRecord, Handle(), segment.File(), record);
    } else {
      AnnounceRecord(index, record);
    }
  }
  for (RecordNumber record : earlier.All()) {
    if (!cache.Row(record)) AnnounceRemoval(index, record);
  }
}

// A segment is read again when the caller forces it, when its definition asks for it each time, or
// when Rebind reports a change. All the segments are rebound before the first is reloaded.
void CVentanaControlBloque::RefreshSources(bool force) {
  std::vector<int> stale;
  for (int index = 0; index < std::ssize(segments_); ++index) {
    GridSegment& segment = segments_[index];
    // Read before Rebind, which may change it: the hook needs the file whose effects are to go.
    const FileNumber previousFile = segment.File();
    const GridSegment::Rebinding change = segment.Rebind();
    if (change == GridSegment::Rebinding::File) {
      Call_If_Set(Effect_Hooks().removeFile, Handle(), previousFile);
      // The other file's numbers name other records.
      grid_->ReloadSegment(index, {});
    }
    const bool always = segment.Definition().container.flags2 & kAlwaysReloads;
    if (force || always || change != GridSegment::Rebinding::None) stale.push_back(index);
  }
  if (stale.empty()) return;
  Exclusively([&] {
    for (int index : stale) {
      // Only the first segment can start afresh, and only when all are reloaded. With two stale
      // segments out of three, none does.
      if (IsAlive()) ReloadSegment(index, index == 0 && stale.size() == segments_.size());
    }
  });
}

void CVentanaControlBloque::ApplyOrders() {
  for (int index = 0; index < std::ssize(segments_); ++index) {
    if (segments_[index].Definition().container.flags2 & kUnbound) continue;
    if (const CodeRef order = segments_[index].TakeNewOrder())
      grid_->ApplySegmentOrder(index, order.Bytes());
  }
}

// From the record buffer, which may hold what has not been written yet.
void CVentanaControlBloque::ReloadCell(int column, RecordNumber record) {
  Exclusively([&] {
    // The cell is complete before its overlay is looked up, because loading runs program code that
    // can change the grid's records.
    StoredCell cell = loader_.LoadCell(column);
    grid_->Overlay(column, record).content = std::move(cell);
  });
}

void CVentanaControlBloque::PostAlert() {
  if (!Container().alert) return;
  // The expression is evaluated until it gives something other than 0, and that number is kept
  // from then on.
  if (alertFlashes_ == 0) {
    const auto [flashes, error] = Eval_Expr_Short(Container().alert);
    Raise_Runtime_Error(error);
    alertFlashes_ = flashes;
  }
  Post_Message_Once(GetVentana().Handle(), VWM_ALERT_IF_MINIMIZED, alertFlashes_);
}

}  // namespace kiv
