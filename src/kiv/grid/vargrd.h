// The grid window: a heading, rows of cells and a footer, with a scroll bar between two buttons.
//
// It reads no files. Its owner hands it loaded rows and hears what the user does. A column is named
// by its number, in the order of its binding, unless its position among the shown ones is said.
// Rows count from 0, and include the row for a new record while that shows. GUI thread only.
//
// The work is spread over vargrd_*.cpp, by the headings below.
#pragma once

#include <QWidget>
#include <unordered_set>

#include "kiv/grid/grid_owner.h"
#include "kiv/grid/grid_style.h"
#include "kiv/grid/model/grid_rows.h"
#include "kiv/look/colour_animation.h"
#include "kiv/toolkit/message_target.h"

class QHelpEvent;
class QScrollBar;

namespace kiv {

class CellEditor;
class CUGExtBtn;

// The grid's own messages; programs can send them too.
enum GridMessage : uint32_t {
  VWM_GRID_CURRENT_ROW = 1676,    // w 1 answers it; w 2 makes it l
  VWM_GRID_TOTAL_CHANGED = 3328,  // this and the next: w column
  VWM_GRID_COUNT_CHANGED = 3329,
  VWM_GRID_ROW_SYNC = 3345,
  VWM_GRID_REDRAW = 3346,
  VWM_GRID_FIT_COLUMNS = 3348,
};

// A cell as it shows, with every colour and the font decided.
struct ShownCell {
  std::string text;
  CellLook look;
  const ObjectDef* definition = nullptr;
  const StoredCell* stored = nullptr;  // of a data cell; good until program code runs
  std::optional<SortMark> sortMark;
};

// What lies over a cell for a while: a value being entered, a display effect or a flash.
struct CellOverlay {
  std::optional<StoredCell> content;
  Colour text = kColourUndefined;
  Colour back = kColourUndefined;
  bool inverted = false;
  GridImage image;
  ColourAnimationPtr flash;
};

class C_VARGRD : public QWidget, public MessageTarget {
 public:
  C_VARGRD(QWidget* parent, int controlId, GridOwner& owner);

  // --- Set-up and geometry (vargrd.cpp)

  GridStyle& Style() { return style_; }
  const GridStyle& Style() const { return style_; }
  // Answers the new column's number.
  int BindColumn(int segment);
  ColumnStyle& Column(int column) { return columns_[column]; }
  const ColumnStyle& Column(int column) const { return columns_[column]; }
  CUGExtBtn& Button(GridButton button) const { return *buttons_[static_cast<int>(button)]; }
  void SetHeadingCells(GridBand band, std::vector<HeadingCell> cells);
  const std::vector<HeadingCell>& HeadingCells(GridBand band) const;

  void SetColumnOrder(std::vector<ShownColumn> shown);
  const std::vector<ShownColumn>& ShownColumns() const { return shown_; }
  int ColumnPosition(int column) const;  // -1 when it is not shown
  // Spreads the width over the columns after the first `kept`.
  void FitToWindow(int kept = 0);
  // The user's resizing of a column takes from the later ones, instead of widening the grid.
  void SetKeepsWidth(bool keeps) { keepsWidth_ = keeps; }
  // Columns between two separators form a group. Groups count from 0.
  int GroupOfPosition(int position) const;

  void AdjustLayout();
  // The height of the frame and the two bands.
  int HeightAroundRows() const;
  int SnapHeightToRows(int height) const;
  int VisibleRowCount() const;
  int TopRow() const { return topRow_; }
  // In the grid's own coordinates, wherever that is. Empty for a column that is not shown.
  Rect CellRect(int column, int row) const;

  // --- Rows (vargrd_rows.cpp). Changes keep the cursor on its record, and run no program code.

  const GridRows& Rows() const { return rows_; }
  // For set-up, while it is empty.
  GridRows& RowsToSetUp() { return rows_; }
  int RowCount() const { return rows_.RowCount() + (newRow_ != kNoRow); }
  RecordNumber RecordAtRow(int segment, int row) const;
  RecordNumber RecordAtCell(int column, int row) const;
  int RowOfRecord(int segment, RecordNumber record) const;

  // `startsAfresh` is for the first of a reload of every segment.
  void ReloadSegment(int segment, std::vector<StoredRow> rows, bool startsAfresh = false);
  // Adds or replaces the record. `successor` is the next loaded one in its file.
  void OnRecordChanged(int segment, StoredRow row, RecordNumber successor);
  void OnRecordDeleted(int segment, RecordNumber record);
  void OnRecordRenumbered(int segment, RecordNumber from, RecordNumber to);
  bool ApplySegmentOrder(int segment, std::string_view specification);
  void SortByColumn(int column);
  void SetLevelState(int level, LevelState state);

  // --- The cursor and the selection (vargrd_cursor.cpp)

  int CurrentRow() const { return currentRow_; }
  int CurrentPosition() const { return currentPosition_; }
  int CurrentColumn() const;
  int CurrentSegment() const { return rows_.GetColumnSegmentIndex(CurrentColumn()); }
  // kNoRecord while the row for a new record shows.
  RecordNumber CurrentRecordOf(int segment) const;
  RecordNumber CurrentRecordNumber() const { return CurrentRecordOf(CurrentSegment()); }
  bool SelectsWholeRows() const { return style_.multiSelect == MultiSelectMode::WholeRows; }

  // These bring the cell into view, and tell the owner nothing.
  void SetCurrentRow(int row);
  void SetCurrentPosition(int position);
  // With whole rows the cursor keeps to `alternative`, if there is a cursor.
  void GotoRecord(RecordNumber record, RecordNumber alternative);
  // Moves to the row that `given` names, if any, and answers the name of the current one: its key
  // in a merged grid, else its number.
  std::string KeyText(std::string_view given);
  void PostRowSync();
  void NoteUserActivity();

  // While the user drags a bar's thumb, a hint beside the pointer names the top row, or the first
  // column, that the table will show.
  static std::string OnVScrollHint(int64_t row);
  static std::string OnHScrollHint(int column);

  // In ascending order. Without a selection of several, the current row.
  std::vector<int> SelectedRows() const;
  // The selected records of one segment, in the order of their rows.
  std::vector<RecordNumber> SelectedRecords(int segment) const;

  // --- Cells (vargrd_cells.cpp)

  ShownCell OnGetCell(int column, int row) const;
  // Null where a band has no cell.
  const HeadingCell* HeadingCellAt(int column, int row) const;
  // `row` is a record's number, kNoRecord for the new one, or a band's row.
  CellOverlay& Overlay(int column, int64_t row);
  // Forgets the values that were laid over a record's cells.
  void DropOverlaidContent(int segment, RecordNumber record);
  // If the cell is in view, it takes the colour and fades back.
  void FlashCell(int column, RecordNumber record, Colour colour);

  // --- Editing (vargrd_editing.cpp)

  void ShowNewRow(int row);
  void HideNewRow();
  bool HasNewRow() const { return newRow_ != kNoRow; }
  // At the current cell, or the nearest that can be edited. False when there is none.
  bool StartEdit();
  void CancelInPlaceEdit();
  bool IsEditing() const { return editedColumn_ != kNoColumn; }

  // --- Input (vargrd_keys.cpp, vargrd_mouse.cpp)

  std::optional<int64_t> OnMessage(Message& message) override;
  void OnTimer(int id) override;
  bool WantsKey(const KeyStroke&) override { return true; }
  bool OnKey(const KeyStroke& stroke) override;
  void OnFocusGained(WindowHandle previous) override;
  void OnFocusLost(WindowHandle next) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  enum Timer { kFollowTimer = 1, kHoldTimer = 100, kDragScrollTimer = 101, kClickTimer = 1510 };
  enum class Gesture { None, Selecting, Sizing, Holding, Dragging };
  enum class Extend { No, Range, Toggle };

  struct Hit {
    int position = 0;
    int column = 0;
    int row = 0;
    friend bool operator==(const Hit&, const Hit&) = default;
  };
  // What the cursor was on before a change.
  struct CursorPlace {
    int segment = 0;
    RecordNumber record = kNoRecord;
    MergedRowId merged = 0;
    bool inView = false;
  };
  struct PendingRecord {
    int segment = 0;
    RecordNumber record = kNoRecord;
  };

  // Geometry
  const BandStyle& StyleOf(GridBand band) const;
  Rect DataArea() const;
  Rect BandArea(GridBand band) const;
  int LeftOfPosition(int position) const;
  int PositionAt(int x) const;
  std::optional<Hit> HitTest(Point point) const;
  Rect HeadingRect(const HeadingCell& cell) const;
  void SetColumnWidth(int position, int width, SizedBy cause);
  void UpdateScrollBars();
  void ScrollTo(int topRow, int leftPosition);
  bool IsRowInView(int row) const;

  // Rows
  int ModelRow(int row) const;
  int GridRow(int modelRow) const;
  CursorPlace PlaceOfCursor() const;
  void ReturnTo(const CursorPlace& place);
  void Follow(PendingRecord added);
  void FollowWhenIdle();
  void SetGroupState(MergedRowId row, int level, LevelState state);
  void ScheduleRedisplayNotice();

  // The cursor
  void MoveByUser(int position, int row, Extend extend = Extend::No);
  void DropCurrentRow();
  void Select(int row, bool selected);
  void ClearSelection();
  bool IsSelected(int segment, int row) const;
  bool IsHighlighted(int column, int row) const;

  // Cells
  ShownCell DataCell(int column, int row) const;
  ShownCell BandCell(int column, int row) const;
  const CellOverlay* FindOverlay(int column, int64_t row) const;
  const StoredCell* ContentAt(int column, int row) const;
  void DecideColours(CellLook& look, int column, int row) const;
  void DecidePens(CellLook& look, int column, int row) const;
  GridPen SeparatorAfter(int position) const;
  GridPen GroupLineUnder(const CellLook& look, int column, int row) const;
  void AddOutlineImage(ShownCell& cell, int column, int row) const;
  void EndFlash(const ColourAnimationPtr& flash);

  // Painting (vargrd_painting.cpp)
  void PaintRow(QPainter& painter, int row) const;
  void PaintBand(QPainter& painter, GridBand band) const;
  void PaintDropMark(QPainter& painter) const;
  void OnDrawFocusRect(QPainter& painter) const;
  bool IsHovered(int column, int row) const;

  // Editing
  int NextEditablePosition(int from, int step) const;
  bool OnEditorKey(const KeyStroke& stroke);
  bool StoreEditedCell();
  void LeaveEditedRow(bool accepted, int nextRow);
  void PlaceEditor();

  // Keys
  bool Navigate(const KeyStroke& stroke);
  bool ToggleGroupByKey(char character);
  void TypeAhead(char character);

  // The mouse
  void OnLButtonDown(const Hit& hit, Modifiers modifiers);
  void OnLClicked(const Hit& hit, Point point);
  void OnHeadingLClicked(const Hit& hit, Point point);
  bool FireMouse(uint16_t code, const Hit& hit);
  void ToggleGroupAt(const Hit& hit);
  int BorderAt(Point point) const;
  void ResizeColumn(int position, int width);
  bool CanDrag(int position) const;
  void StartDrag();
  void EndGesture();
  void ScrollWhileDragging();
  void ShowTip(const QHelpEvent& event);

  GridOwner& owner_;
  GridStyle style_;
  GridRows rows_;
  std::vector<ColumnStyle> columns_;
  std::vector<ShownColumn> shown_;
  std::vector<double> exactWidths_;  // by position, so that fitting again and again loses nothing
  std::vector<HeadingCell> headingCells_;
  std::vector<HeadingCell> footerCells_;
  std::map<std::pair<int64_t, int>, CellOverlay> overlays_;  // by row and column
  bool keepsWidth_ = false;

  QScrollBar* verticalBar_;
  QScrollBar* horizontalBar_;
  std::array<CUGExtBtn*, 2> buttons_;
  int topRow_ = 0;
  int leftPosition_ = 0;
  int wheelRemainder_ = 0;
  bool awaitsPaint_ = false;

  int currentRow_ = kNoRow;
  int currentPosition_ = 0;
  // By record, so that a selection stays on its records while rows come and go.
  std::array<std::unordered_set<RecordNumber>, kMaxSegments> selected_;
  bool hasSelection_ = false;
  PendingRecord selectionAnchor_;

  int newRow_ = kNoRow;
  CellEditor* editor_ = nullptr;
  int editedColumn_ = kNoColumn;
  RecordNumber editedRecord_ = kNoRecord;

  uint32_t lastActivity_ = 0;
  PendingRecord followed_;
  std::string typed_;
  int64_t lastTypedMillis_ = 0;

  Gesture gesture_ = Gesture::None;
  int gesturePosition_ = 0;
  Point pressPoint_;
  Point mousePoint_;
  std::optional<Hit> pressed_;
  std::optional<Hit> hovered_;
  bool pressedCurrentRow_ = false;
};

}  // namespace kiv
