// Editing in place. Tab stores a cell and goes on in its row; Enter, Up and Down also end the row;
// Escape gives the row up.

#include <algorithm>

#include "kiv/grid/cell_editor.h"
#include "kiv/grid/vargrd.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// Runs one line editor over the current cell, creating it at the first edit and reusing it.
// StartEdit remembers column and record, StoreEditedCell offers the text to the owner, and
// LeaveEditedRow ends the row and may start the next. The owner can refuse an edit, a cell or a
// row, and may destroy the grid in a callback, so IsAlive is asked before going on.
constexpr int kLongestCellText = 4096;

}  // namespace

void C_VARGRD::ShowNewRow(int row) {
  // The upper limit is the row count itself, so the new row can stand after the last one. It is
  // set before SetCurrentRow, which limits its argument to the rows there are.
  newRow_ = std::clamp(row, 0, rows_.RowCount());
  UpdateScrollBars();
  SetCurrentRow(newRow_);
}

void C_VARGRD::HideNewRow() {
  if (!HasNewRow()) return;
  CancelInPlaceEdit();
  newRow_ = kNoRow;
  // What was typed into the new row is kept under kNoRecord and must not reappear in the next one.
  std::erase_if(overlays_, [](const auto& overlay) { return overlay.first.first == kNoRecord; });
  currentRow_ = std::min(currentRow_, RowCount() - 1);
  UpdateScrollBars();
}

// The first one from `from` on, in that direction; or -1.
int C_VARGRD::NextEditablePosition(int from, int step) const {
  for (int position = from; position >= 0 && position < std::ssize(shown_); position += step) {
    const int column = shown_[position].column;
    // A merged row may lack a record in this column's segment; such a cell has no content and is
    // passed over.
    if (columns_[column].editable && ContentAt(column, currentRow_)) return position;
  }
  return -1;
}

bool C_VARGRD::StartEdit() {
  if (!IsAlive() || currentRow_ == kNoRow || !owner_.OnEditStart()) return false;
  // Looks to the right from the current cell first, then to the left.
  int position = NextEditablePosition(currentPosition_, 1);
  if (position < 0) position = NextEditablePosition(currentPosition_, -1);
  if (position < 0) return false;
  SetCurrentPosition(position);
  // Same row, so the selection stays; the call just scrolls it into view.
  SetCurrentRow(currentRow_);
  editedColumn_ = CurrentColumn();
  editedRecord_ = CurrentRecordNumber();

  if (!editor_)
    editor_ = new CellEditor(this, [this](const KeyStroke& stroke) { return OnEditorKey(stroke); });
  const ShownCell cell = DataCell(editedColumn_, currentRow_);
  const int maxLength = columns_[editedColumn_].maxLength;
  editor_->setMaxLength(maxLength > 0 ? maxLength : kLongestCellText);
  editor_->setFont(cell.look.font->font);
  editor_->setAlignment(cell.look.alignment & kCellRight ? Qt::AlignRight : Qt::AlignLeft);
  editor_->setText(To_QString(Trim(cell.text)));
  editor_->selectAll();
  PlaceEditor();
  editor_->show();
  Set_Focus(editor_->Handle());
  return true;
}

void C_VARGRD::PlaceEditor() {
  if (!IsEditing()) return;
  const QRect cell = To_QRect(CellRect(editedColumn_, currentRow_));
  editor_->setGeometry(cell.adjusted(0, 0, -kBorderSize, -kBorderSize) & To_QRect(DataArea()));
}

void C_VARGRD::CancelInPlaceEdit() {
  // Cleared first, so that anything triggered by the focus change already finds editing ended.
  if (std::exchange(editedColumn_, kNoColumn) == kNoColumn) return;
  if (Focus_Window() == editor_->Handle()) Set_Focus(Handle());
  editor_->hide();
}

bool C_VARGRD::StoreEditedCell() {
  const bool stored =
      owner_.FinishCellEdit(editedColumn_, editedRecord_, From_QString(editor_->text()));
  // False also when the owner ended the edit itself; callers then stop.
  if (!IsAlive() || !IsEditing()) return false;
  if (!stored) {
    editor_->selectAll();
    Set_Focus(editor_->Handle());
  }
  return stored;
}

void C_VARGRD::LeaveEditedRow(bool accepted, int nextRow) {
  // Storing the record may move it, so the next one is remembered as a record too.
  const int segment = CurrentSegment();
  const RecordNumber next = RecordAtRow(segment, nextRow);
  const RecordNumber record = editedRecord_;
  CancelInPlaceEdit();
  const bool goesOn = owner_.FinishRowEdit(record, accepted);
  if (!IsAlive()) return;
  // From here on the cells show the cache again, whether the row was accepted or given up.
  DropOverlaidContent(segment, record);
  const int row = RowOfRecord(segment, next);
  if (!goesOn || row == kNoRow) return;
  MoveByUser(currentPosition_, row);
  StartEdit();
}

// False leaves the key to the editor. A refused text keeps the editor open, and the key counts as
// used.
bool C_VARGRD::OnEditorKey(const KeyStroke& stroke) {
  NoteUserActivity();
  if (!IsEditing()) return false;
  if (stroke.key == VK_ESCAPE) {
    LeaveEditedRow(false, kNoRow);
    return true;
  }
  const bool isTab = stroke.key == VK_TAB;
  if (!isTab && stroke.key != VK_RETURN && stroke.key != VK_UP && stroke.key != VK_DOWN)
    return false;
  if (!StoreEditedCell()) return true;

  const int step = stroke.key == VK_UP || (isTab && stroke.modifiers.shift) ? -1 : 1;
  const int position = isTab ? NextEditablePosition(currentPosition_ + step, step) : -1;
  if (position >= 0) {
    SetCurrentPosition(position);
    StartEdit();
  } else if (!isTab || step > 0) {
    if (isTab) SetCurrentPosition(NextEditablePosition(0, 1));
    LeaveEditedRow(true, currentRow_ + step);
  }
  return true;
}

}  // namespace kiv
