// What the user does in the grid, as events of the program.

#include "kiv/controls/block/block_list.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/keyboard.h"
#include "kiv/toolkit/message_numbers.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

constexpr KeyCode kContextMenuKey = kShiftBit | VK_F10;
constexpr KeyCode kAltEnter = kAltBit | VK_RETURN;
constexpr KeyCode kContextClick = WM_RBUTTONUP;
// Tells the form's other blocks that the user has picked a row in the one of that id.
constexpr int kRowPickedCommand = 41;

}  // namespace

int CVentanaControlBloque::DispatchCellEvent(KeyCode code, int column, int row,
                                             bool offerToWindow) {
  int answer = kKeyNotFound;
  auto isOpen = [&] { return answer < 0 && IsAlive(); };
  auto offer = [&](const ObjectDef* definition, KeyCode offered) {
    if (definition && isOpen()) answer = Dispatch_Object_Event(Handle(), *definition, offered);
  };

  if (row < 0) {
    const HeadingCell* heading = grid_->HeadingCellAt(column, row);
    const ObjectDef* item = heading ? heading->definition : nullptr;
    if (parts_.title) offer(item, code - kHeadingEventBase);
    offer(item, code);
  } else if (column >= 0 && column < std::ssize(parts_.columns)) {
    offer(&ItemOf(column), code);
    if (SegmentOf(column) > 0) offer(parts_.segments[SegmentOf(column)].get(), code);
  }
  if (isOpen()) answer = FireEvent(code);
  if (isOpen() && offerToWindow && GetVentana().IsCreated())
    answer = GetVentana().DispatchKey(code);
  if (isOpen() && code == kContextMenuKey)
    return DispatchCellEvent(kContextClick, column, row, offerToWindow);
  return IsAlive() && !Is_Finishing() ? answer : kKeyTaken;
}

// A form that was opened to pick a record closes with it.
bool CVentanaControlBloque::EndsWithResult() {
  if (!GetVentana().SetEndAccepted()) return false;
  Send_Message(GetVentana().Handle(), WM_CLOSE);
  return true;
}

int CVentanaControlBloque::FireGridEvent(KeyCode code, int segment, int column) {
  const RecordNumber record = grid_->CurrentRecordOf(segment);
  const GridSegment& source = segments_[segment];
  const bool onRecord =
      grid_->IsEditing() ? source.EnsureRecord(record) : source.GotoRecord(record);

  int answer = kKeyNotFound;
  if (onRecord && code == VK_RETURN) {
    answer = DispatchCellEvent(code, column, 0, false);
    if (answer < 0) answer = DispatchCellEvent(WM_LBUTTONDBLCLK, column, 0);
    if (answer < 0 && EndsWithResult()) return kKeyTaken;
  }
  if (answer < 0)
    answer = DispatchCellEvent(onRecord && code == kAltEnter ? kContextClick : code, column, 0);
  if (!IsAlive()) return kKeyTaken;

  if (answer < 0 && code == VK_RETURN) {
    Post_Message(GetVentana().Handle(), VWM_PRESS_BUTTON);
    return kKeyTaken;
  }
  if (answer < 0 && code == VK_ESCAPE) {
    Post_Message(GetVentana().Handle(), WM_COMMAND, kCommandCancel);
    return kKeyTaken;
  }
  if (const RecordNumber now = grid_->CurrentRecordOf(segment); now != record)
    source.GotoRecord(now);
  return answer;
}

bool CVentanaControlBloque::OnCellMouse(uint16_t code, int column, int row) {
  if (GetLastKey() == 0) return false;
  const GridSegment& segment = segments_[SegmentOf(column)];
  const RecordNumber record = grid_->RecordAtCell(column, row);
  if (pickMode_ == FormMode::Display) {
    segment.GotoRecord(record);
  } else {
    segment.EnsureRecord(record);
  }
  if (code == WM_LBUTTONDBLCLK && EndsWithResult()) return true;
  return Is_Handled(DispatchCellEvent(Compose_Key_Code(code), column, row));
}

bool CVentanaControlBloque::OnHeadingMouse(uint16_t code, int column, int row) {
  if (GetLastKey() == 0) return false;
  const int answer = DispatchCellEvent(Compose_Key_Code(kHeadingEventBase + code), column, row);
  return Is_Handled(answer >= 0 ? answer : GetVentana().DispatchKey(code));
}

bool CVentanaControlBloque::OnCellKey(uint16_t key, int column) {
  const Modifiers held = Held_Modifiers();
  if (Is_Handled(FireGridEvent(Compose_Key_Code(key), SegmentOf(column), column))) return true;
  if (key != VK_TAB || held.control || grid_->HasNewRow()) return false;
  GetVentana().MoveFocus(held.shift ? Direction::Backward : Direction::Forward);
  return true;
}

void CVentanaControlBloque::FireCellChange(KeyCode code) {
  notified_ = {grid_->CurrentSegment(), grid_->CurrentRow(), grid_->CurrentRecordNumber()};
  ++cellChangeDepth_;
  FireGridEvent(code, grid_->CurrentSegment(), grid_->CurrentColumn());
  --cellChangeDepth_;
}

void CVentanaControlBloque::NotifyCellChange(int column, int row, RecordNumber record) {
  const bool same = SegmentOf(column) == notified_.segment && record == notified_.record &&
                    (record != kNoRecord || row == notified_.row);
  if (row >= 0 && !same) FireCellChange(Compose_Key_Code(kEventSelectionChange));
}

// No key or click causes this one, so it has no modifiers.
void CVentanaControlBloque::OnRowSync() { FireCellChange(kEventSelectionChange); }

void CVentanaControlBloque::NotifyOwner() { GetVentana().RouteCommand(kRowPickedCommand, Id()); }

bool CVentanaControlBloque::OnCommand(int id, int notification) {
  if (ready_ && id == kRowPickedCommand && notification != Id() && grid_->SelectsWholeRows()) {
    notified_.record = kNoRecord;
    grid_->SetCurrentRow(kNoRow);
  }
  return false;
}

void CVentanaControlBloque::OnGridFocus(bool gained) {
  if (gained) {
    Note_Focused_Bloque(*this);
    OnFocusIn();
  } else {
    OnFocusOut();
  }
}

}  // namespace kiv
