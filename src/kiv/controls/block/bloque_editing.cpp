// Entering and changing records in the grid. Each cell goes into the record buffer through a hidden
// field, with that field's checks; the form writes the record when the edit leaves its row.

#include "kiv/controls/block/bloque.h"
#include "kiv/controls/field/campo.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "qz/base/message_box.h"

namespace kiv {

void CVentanaControlBloque::CreateEditor(int column) {
  if (!IsAlive()) return;
  auto& editor = editors_[column] = std::make_unique<CVentanaControlCampo>(
      ControlSite{.definition = parts_.columns[column].item}, FieldRole::BlockColumn);
  if (IsInContainer()) editor->SetContainer(&GetParentWindow(), 0);
  editor->SetBlock(this);
  editor->SetColumnIndex(column);
  editor->CreateIn(GetVentana());
}

void CVentanaControlBloque::SetPickMode(FormMode mode) {
  if (!ready_) return;
  pickMode_ = GetVentana().HasAcceptCallback() ? mode : FormMode::Display;
  for (const auto& [column, editor] : editors_)
    grid_->Column(column).editable = editor->IsEditable();
  draft_.reset();
  grid_->CancelInPlaceEdit();
  grid_->HideNewRow();
  if (pickMode_ == FormMode::Capture) {
    ShowNewRow();
  } else if (const int row = grid_->RowOfRecord(0, segments_.front().CurrentRecord());
             row != kNoRow) {
    if (pickMode_ == FormMode::Modify || !grid_->SelectsWholeRows()) grid_->SetCurrentRow(row);
  }
  grid_->StartEdit();
}

void CVentanaControlBloque::ShowNewRow() {
  const bool atEnd = GetVentana().AcceptArgument() != 0;
  grid_->ShowNewRow(atEnd ? grid_->RowCount()
                          : grid_->RowOfRecord(0, segments_.front().CurrentRecord()));
  const GridRowCache& cache = grid_->Rows().Cache(0);
  for (int i = 0; i < cache.ColumnCount() && IsAlive(); ++i)
    ReloadCell(cache.FirstColumn() + i, kNoRecord);
  grid_->SetCurrentPosition(0);
  KeepDraft(0, kNoRecord);
}

// Timers and messages go on using the record buffer while the user types.
void CVentanaControlBloque::KeepDraft(int segment, RecordNumber record) {
  const std::span<char> buffer = segments_[segment].RecordBuffer();
  draft_ = {segment, record, {buffer.begin(), buffer.end()}};
}

// False when the record is gone.
bool CVentanaControlBloque::ResumeDraft(int segment, RecordNumber record) {
  if (record != kNoRecord && !segments_[segment].EnsureRecord(record)) return false;
  const std::span<char> buffer = segments_[segment].RecordBuffer();
  if (draft_ && draft_->segment == segment && draft_->record == record) {
    draft_->bytes.copy(buffer.data(), buffer.size());
  }
  return true;
}

bool CVentanaControlBloque::OnEditStart() {
  return pickMode_ != FormMode::Display && GetVentana().HasAcceptCallback();
}

bool CVentanaControlBloque::FinishCellEdit(int column, RecordNumber record, std::string_view text) {
  if (pickMode_ == FormMode::Display) return true;
  const auto editor = editors_.find(column);
  if (editor == editors_.end() || !ResumeDraft(SegmentOf(column), record)) {
    Warning_Beep();
    return false;
  }
  if (!editor->second->StoreCellText(text).Accepted() || !IsAlive()) return false;
  KeepDraft(SegmentOf(column), record);
  ReloadCell(column, record);
  return true;
}

bool CVentanaControlBloque::FinishRowEdit(RecordNumber record, bool accepted) {
  if (!ResumeDraft(grid_->CurrentSegment(), record)) accepted = false;
  draft_.reset();
  const bool goesOn = accepted && pickMode_ == FormMode::Modify;
  const bool wasNew = grid_->HasNewRow();
  grid_->HideNewRow();
  if (!goesOn) pickMode_ = FormMode::Display;
  GetVentana().NotifyAccept(!accepted);
  if (!IsAlive()) return false;
  if (wasNew) RepositionCurrent();
  return goesOn;
}

}  // namespace kiv
