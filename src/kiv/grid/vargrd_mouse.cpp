// The mouse: clicks on cells and headings, and the gestures that select, resize and move.

#include <QApplication>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

#include "kiv/grid/cell_painter.h"
#include "kiv/grid/extra_button.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/key_map.h"
#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

// Turns mouse events into one gesture at a time: a press chooses it, moves carry it on, and the
// release ends it and may count as a click. A press on a heading becomes a drag after the hold
// time, and a press on a cell becomes a range selection once the mouse has moved far enough.
// FireMouse offers clicks to the owner before the grid's own reaction, with exceptions such as
// sort marks and spin buttons. Since the owner may destroy the grid, its result also tells callers
// to stop.
constexpr int kGripWidth = 3;
constexpr int kNarrowestByHand = 8;
// Measured as horizontal plus vertical distance: 2 across and 1 down is still a click, 2 and 2 is
// a movement.
constexpr int kHoldTolerance = 3;
constexpr auto kHoldTime = std::chrono::milliseconds(1500);
constexpr auto kDragScrollPeriod = std::chrono::milliseconds(100);

Point Point_Of(const QMouseEvent& event) { return From_QPoint(event.position().toPoint()); }

}  // namespace

// True means the caller must do no more, either because the owner took the event or because the
// grid is gone.
bool C_VARGRD::FireMouse(uint16_t code, const Hit& hit) {
  if (!IsAlive()) return true;
  NoteUserActivity();
  const bool taken = hit.row < 0 ? owner_.OnHeadingMouse(code, hit.column, hit.row)
                                 : owner_.OnCellMouse(code, hit.column, hit.row);
  return taken || !IsAlive();
}

void C_VARGRD::mousePressEvent(QMouseEvent* event) {
  const Point point = pressPoint_ = mousePoint_ = Point_Of(*event);
  Kill_Timer(Handle(), kClickTimer);
  // Stays empty when the press resizes a column or only moves the editor, so the release that
  // follows is not a click.
  pressed_.reset();
  if (IsEditing()) {
    const std::optional<Hit> hit = HitTest(point);
    // A press outside the cells, or a text the owner refuses, leaves the editor where it is.
    if (!hit || hit->row < 0 || !StoreEditedCell()) return;
    // Comes before LeaveEditedRow, which goes on at the current position in the new row.
    SetCurrentPosition(hit->position);
    if (hit->row == currentRow_) {
      StartEdit();
    } else {
      LeaveEditedRow(true, hit->row);
    }
    return;
  }
  Set_Focus(Handle());
  if (!IsAlive()) return;

  // Borders are tested before cells, because the grip also covers the edges of the headings beside
  // it.
  if (const int border = BorderAt(point); border >= 0 && event->button() == Qt::LeftButton) {
    gesture_ = Gesture::Sizing;
    gesturePosition_ = border;
    return;
  }
  const std::optional<Hit> hit = pressed_ = HitTest(point);
  if (!hit) return;
  if (event->button() == Qt::LeftButton) {
    OnLButtonDown(*hit, From_Qt_Modifiers(event->modifiers()));
  } else if (event->button() == Qt::RightButton) {
    // A context menu is for the whole selection.
    const bool onSelection = hasSelection_ && IsHighlighted(hit->column, hit->row);
    if (hit->row >= 0 && !onSelection) MoveByUser(hit->position, hit->row);
    FireMouse(WM_RBUTTONDOWN, *hit);
  }
}

void C_VARGRD::OnLButtonDown(const Hit& hit, Modifiers modifiers) {
  typed_.clear();
  if (hit.row >= 0) {
    // Has to be noted before MoveByUser makes the pressed row current. OnLClicked uses it to tell
    // a second click on a row from the first.
    pressedCurrentRow_ = hit.row == currentRow_ && !hasSelection_ && !modifiers.Any();
    // With Control no drag selection starts, as a range would replace the rows toggled so far.
    gesture_ = modifiers.control ? Gesture::None : Gesture::Selecting;
    const Extend extend = modifiers.shift     ? Extend::Range
                          : modifiers.control ? Extend::Toggle
                                              : Extend::No;
    MoveByUser(hit.position, hit.row, extend);
  } else if (hit.row == kLastHeadingRow && CanDrag(hit.position)) {
    gesture_ = Gesture::Holding;
    gesturePosition_ = hit.position;
    Set_Timer(Handle(), kHoldTimer, kHoldTime);
  }
  FireMouse(WM_LBUTTONDOWN, hit);
}

void C_VARGRD::mouseReleaseEvent(QMouseEvent* event) {
  const Point point = Point_Of(*event);
  const Gesture gesture = gesture_;
  const std::optional<Hit> pressed = std::exchange(pressed_, std::nullopt);
  // Ends the gesture before the owner is called, so a callback does not find it still active.
  EndGesture();
  const std::optional<Hit> hit = HitTest(point);
  if (gesture == Gesture::Dragging) {
    const int target = PositionAt(point.x);
    if (target >= 0 && target != gesturePosition_) owner_.OnColumnDropped(gesturePosition_, target);
  } else if (!hit || !pressed || (hit->row < 0) != (pressed->row < 0)) {
    return;
  } else if (event->button() == Qt::RightButton) {
    FireMouse(WM_RBUTTONUP, *hit);
  } else if (event->button() == Qt::LeftButton && hit->row >= 0) {
    OnLClicked(*hit, point);
  } else if (event->button() == Qt::LeftButton && hit == pressed) {
    OnHeadingLClicked(*hit, point);
  }
}

void C_VARGRD::OnLClicked(const Hit& hit, Point point) {
  const Rect cell = CellRect(hit.column, hit.row);
  // The right kSpinWidth pixels act as two buttons, upper half up and lower half down, and reach
  // the owner as keys.
  if (DataCell(hit.column, hit.row).look.spin && point.x >= cell.right - kSpinWidth) {
    const bool up = point.y < cell.top + cell.Height() / 2;
    owner_.OnCellKey(up ? kSpinUpKey : kSpinDownKey, hit.column);
    return;
  }
  const bool taken = FireMouse(WM_LBUTTONUP, hit) || FireMouse(kCellClick, hit);
  if (!IsAlive()) return;
  // A group column toggles even when the owner took the click.
  if (columns_[hit.column].groupLevel != 0 && rows_.IsGrouped()) {
    ToggleGroupAt(hit);
  } else if (!taken && SelectsWholeRows() && pressedCurrentRow_ && !hasSelection_) {
    // Dropping the row waits for the double-click time, so that a double click can still cancel it
    // and open the editor.
    Set_Timer(Handle(), kClickTimer,
              std::chrono::milliseconds(QApplication::doubleClickInterval()));
  }
}

void C_VARGRD::ToggleGroupAt(const Hit& hit) {
  const int level = columns_[hit.column].groupLevel;
  const MergedRowId row = rows_.MergedRowAt(ModelRow(hit.row));
  if (!row) return;
  // Read once before both tests, so a group just expanded is not collapsed again by the second.
  const NodeState state = rows_.Outline().StateOf(row, level);
  if (state == NodeState::CollapsedHead) SetGroupState(row, level, LevelState::Expanded);
  if (state == NodeState::ExpandedHead) SetGroupState(row, level, LevelState::Collapsed);
}

void C_VARGRD::OnHeadingLClicked(const Hit& hit, Point point) {
  const ShownCell cell = BandCell(hit.column, hit.row);
  const Rect mark = Sort_Mark_Rect(CellRect(hit.column, kLastHeadingRow), cell.look.alignment);
  const bool sorts = cell.sortMark && !HasNewRow();
  // A click on the sort mark itself sorts without asking the owner; elsewhere on the heading the
  // owner is asked first.
  if (sorts && mark.Contains(point)) return SortByColumn(hit.column);

  const int level = columns_[hit.column].groupLevel;
  if (level != 0 && rows_.IsGrouped() && hit.row == kLastHeadingRow) {
    const bool collapsed = rows_.Outline().StateOfLevel(level) == LevelState::Collapsed;
    return SetLevelState(level, collapsed ? LevelState::Expanded : LevelState::Collapsed);
  }
  const bool taken = FireMouse(WM_LBUTTONUP, hit) || FireMouse(kCellClick, hit);
  if (sorts && !taken) SortByColumn(hit.column);
}

void C_VARGRD::mouseDoubleClickEvent(QMouseEvent* event) {
  const Point point = Point_Of(*event);
  const std::optional<Hit> hit = HitTest(point);
  if (event->button() != Qt::LeftButton || IsEditing() || BorderAt(point) >= 0) {
    // Qt sends this event in place of the second press, so it is treated as a press where quick
    // clicks should each count, as on spin buttons.
    return mousePressEvent(event);
  }
  Kill_Timer(Handle(), kClickTimer);
  if (!hit) return;
  if (hit->row >= 0 && DataCell(hit->column, hit->row).look.spin) return mousePressEvent(event);
  if (!FireMouse(WM_LBUTTONDBLCLK, *hit) && hit->row >= 0) StartEdit();
}

void C_VARGRD::mouseMoveEvent(QMouseEvent* event) {
  const Point point = mousePoint_ = Point_Of(*event);
  // A procedure that opened a window on the press has taken the release.
  if (!(event->buttons() & Qt::LeftButton)) EndGesture();
  const std::optional<Hit> hit = HitTest(point);
  const int distance = (To_QPoint(point) - To_QPoint(pressPoint_)).manhattanLength();
  switch (gesture_) {
    case Gesture::Sizing:
      // The width follows the mouse from the column's left edge; ResizeColumn keeps it at
      // kNarrowestByHand or more.
      return ResizeColumn(gesturePosition_, point.x - LeftOfPosition(gesturePosition_));
    case Gesture::Holding:
      // Moving during the hold time gives up the drag.
      if (distance > kHoldTolerance) EndGesture();
      return;
    case Gesture::Dragging: return update();
    case Gesture::Selecting:
      if (distance <= kHoldTolerance) return;
      Set_Timer(Handle(), kDragScrollTimer, kDragScrollPeriod);
      // Moves within the current row are ignored, which spares the owner repeated notifications.
      if (hit && hit->row >= 0 && hit->row != currentRow_)
        MoveByUser(hit->position, hit->row, Extend::Range);
      return;
    case Gesture::None:
      setCursor(BorderAt(point) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
      if (std::exchange(hovered_, hit) != hit) update();
  }
}

void C_VARGRD::leaveEvent(QEvent*) {
  if (std::exchange(hovered_, std::nullopt)) update();
}

void C_VARGRD::wheelEvent(QWheelEvent* event) {
  NoteUserActivity();
  // Small steps are added up: with 3 lines per step, deltas of 15 give 45, 90 and 135, so the
  // third event scrolls one row and leaves 15.
  wheelRemainder_ += event->angleDelta().y() * QApplication::wheelScrollLines();
  const int rows = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
  wheelRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
  ScrollTo(topRow_ - rows,
           leftPosition_ - event->angleDelta().x() / QWheelEvent::DefaultDeltasPerStep);
}

// The position of the column whose right edge, in the heading, is under the point; or -1.
int C_VARGRD::BorderAt(Point point) const {
  if (!BandArea(GridBand::Heading).Contains(point)) return -1;
  for (int position = leftPosition_; position < std::ssize(shown_); ++position) {
    // The grip reaches 2 pixels to either side of the edge.
    if (std::abs(LeftOfPosition(position + 1) - point.x) < kGripWidth) return position;
  }
  return -1;
}

void C_VARGRD::ResizeColumn(int position, int width) {
  NoteUserActivity();
  SetColumnWidth(position, std::max(width, kNarrowestByHand), SizedBy::User);
  if (keepsWidth_) FitToWindow(position + 1);
  AdjustLayout();
}

// Looks from the column leftwards within its segment for one that is not pinned. In a segment
// ordered pinned, pinned, free, the first two cannot be dragged and the third can.
bool C_VARGRD::CanDrag(int position) const {
  const int segment = rows_.GetColumnSegmentIndex(shown_[position].column);
  for (; position >= 0; --position) {
    const int column = shown_[position].column;
    if (rows_.GetColumnSegmentIndex(column) != segment) break;
    if (!columns_[column].pinned) return true;
  }
  return false;
}

void C_VARGRD::StartDrag() {
  // The timer would repeat, but the hold must start just one drag.
  Kill_Timer(Handle(), kHoldTimer);
  if (gesture_ != Gesture::Holding) return;
  gesture_ = Gesture::Dragging;
  setCursor(style_.hasDragCursors ? Qt::DragMoveCursor : Qt::ClosedHandCursor);
  Set_Timer(Handle(), kDragScrollTimer, kDragScrollPeriod);
  update();
}

void C_VARGRD::ScrollWhileDragging() {
  const Rect data = DataArea();
  if (gesture_ == Gesture::Dragging) {
    // The comparisons count as 0 or 1, so the view moves one column right or left, or stays while
    // the mouse is inside.
    ScrollTo(topRow_, leftPosition_ + (mousePoint_.x >= data.right) - (mousePoint_.x < data.left));
  } else if (const int step = (mousePoint_.y >= data.bottom) - (mousePoint_.y < data.top)) {
    // The timer also runs for a range selection, which grows by one row per tick while the mouse
    // is above or below the data.
    MoveByUser(currentPosition_, currentRow_ + step, Extend::Range);
  }
}

void C_VARGRD::EndGesture() {
  // Can be called at any time: without a gesture it does nothing, and the cursor is left alone.
  if (std::exchange(gesture_, Gesture::None) == Gesture::None) return;
  Kill_Timer(Handle(), kHoldTimer);
  Kill_Timer(Handle(), kDragScrollTimer);
  unsetCursor();
  update();
}

bool C_VARGRD::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QWidget::event(event);
  if (IsAlive()) ShowTip(static_cast<QHelpEvent&>(*event));
  return true;
}

void C_VARGRD::ShowTip(const QHelpEvent& event) {
  std::string text;
  QRect area;
  // Buttons are children lying over the grid, so they are asked before the cell beneath.
  if (const auto* button = dynamic_cast<const CUGExtBtn*>(childAt(event.pos()))) {
    area = button->geometry();
    text = owner_.ButtonTipText(button->Kind());
  } else if (const std::optional<Hit> hit = HitTest(From_QPoint(event.pos()))) {
    area = To_QRect(CellRect(hit->column, hit->row));
    text = owner_.CellTipText(hit->column, hit->row, From_QRect(area));
  }
  // The owner may have destroyed the grid while supplying the text; hideText is static and needs
  // no grid.
  if (text.empty() || !IsAlive()) return QToolTip::hideText();
  // A record's text is never markup.
  QToolTip::showText(event.globalPos(), Qt::convertFromPlainText(To_QString(text)), this, area);
}

}  // namespace kiv
