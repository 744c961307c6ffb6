// A frame costs only what is in view.

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "kiv/grid/cell_painter.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr uint8_t kAlternatePixels = 2;
constexpr int kDropMarkWidth = 3;

}  // namespace

bool C_VARGRD::IsHovered(int column, int row) const {
  return hovered_ && hovered_->column == column && hovered_->row == row;
}

void C_VARGRD::paintEvent(QPaintEvent* event) {
  // ScheduleRedisplayNotice posts nothing while this flag is set, so each paint has to clear it
  // before another delayed notice can go out.
  awaitsPaint_ = false;
  QPainter painter(this);
  const Rect data = DataArea();
  painter.fillRect(rect(), To_QColor(style_.heading.back));
  Paint_Frame(painter, From_QRect(rect()),
              {.kind = GridPen::Kind::Line, .colour = style_.bandShadow});

  if (event->rect().intersects(To_QRect(data))) {
    // PaintBand replaces this clip with its own and PaintDropMark turns clipping off, so the rows
    // and the focus frame must come first, while drawing is still confined to the data area.
    painter.setClipRect(To_QRect(data));
    painter.fillRect(To_QRect(data), To_QColor(style_.back));
    // One row beyond VisibleRowCount is painted so that a row cut off by the bottom edge is not
    // left blank. With topRow_ 10, 5 visible rows and 100 in all, rows 10 to 15 are drawn.
    const int end = std::min(topRow_ + VisibleRowCount() + 1, RowCount());
    for (int row = topRow_; row < end; ++row) PaintRow(painter, row);
    OnDrawFocusRect(painter);
  }
  PaintBand(painter, GridBand::Heading);
  PaintBand(painter, GridBand::Footer);
  if (gesture_ == Gesture::Dragging) PaintDropMark(painter);
}

void C_VARGRD::PaintRow(QPainter& painter, int row) const {
  const int right = DataArea().right;
  for (int position = leftPosition_; position < std::ssize(shown_); ++position) {
    const int column = shown_[position].column;
    Rect rect = CellRect(column, row);
    if (rect.left >= right) break;
    if (rect.IsEmpty()) continue;
    const ShownCell cell = DataCell(column, row);
    // A spanning cell reaches from its own left edge to the end of the last shown column. The loop
    // stops after it, since a later cell's background would cover it.
    if (cell.look.spansRow) rect.right = LeftOfPosition(static_cast<int>(shown_.size()));
    const CellState state{IsHighlighted(column, row), IsHovered(column, row)};
    painter.fillRect(To_QRect(rect),
                     To_QColor(state.highlighted ? cell.look.highlightBack : cell.look.back));
    Paint_Cell_Content(painter, rect, cell, state, style_);
    Paint_Cell_Lines(painter, rect, cell.look,
                     state.highlighted ? cell.look.highlightBack : style_.line);
    if (cell.look.spansRow) break;
  }
  // Listed columns get content only, with no background or lines. They come after the ordinary
  // cells so that those fills do not hide them, and they are drawn wherever the view is scrolled
  // to sideways.
  for (int column = 0; column < rows_.ColumnCount(); ++column) {
    if (!columns_[column].listed) continue;
    Paint_Cell_Content(painter, CellRect(column, row), DataCell(column, row),
                       {IsHighlighted(column, row), IsHovered(column, row)}, style_);
  }
}

void C_VARGRD::PaintBand(QPainter& painter, GridBand band) const {
  const Rect area = BandArea(band);
  if (area.IsEmpty()) return;
  painter.setClipRect(To_QRect(area));
  painter.fillRect(To_QRect(area), To_QColor(StyleOf(band).back));
  // Several columns or rows can lead to the same heading cell. Its address is remembered so that
  // only the first visit paints it; cells without a heading never enter the set and are each
  // painted.
  std::unordered_set<const HeadingCell*> painted;
  for (int row = Last_Row_Of(band); row > Last_Row_Of(band) - StyleOf(band).rows; --row) {
    for (const ShownColumn& shown : shown_) {
      const HeadingCell* heading = HeadingCellAt(shown.column, row);
      if (heading && !painted.insert(heading).second) continue;
      const Rect rect = heading ? HeadingRect(*heading) : CellRect(shown.column, row);
      if (!rect.Meets(area)) continue;
      const ShownCell cell = BandCell(shown.column, row);
      painter.fillRect(To_QRect(rect), To_QColor(cell.look.back));
      painter.fillRect(rect.left, rect.top, rect.Width(), kBorderSize, To_QColor(style_.bandLight));
      Paint_Cell_Content(painter, rect, cell, {.hovered = IsHovered(shown.column, row)}, style_);
      Paint_Cell_Lines(painter, rect, cell.look, style_.bandShadow);
    }
  }
  // This goes on last because the cells' light top lines would otherwise cover it.
  if (band == GridBand::Footer) {
    painter.fillRect(area.left, area.top, area.Width(), kBorderSize, To_QColor(style_.bandShadow));
  }
}

void C_VARGRD::OnDrawFocusRect(QPainter& painter) const {
  if (currentRow_ == kNoRow || shown_.empty() || !style_.framesCurrentCell) return;
  const int column = CurrentColumn();
  const bool focused = Focus_Window() == Handle();
  GridPen pen = focused ? style_.focusPen : style_.noFocusPen;
  Rect rect = CellRect(column, currentRow_);
  const CellLook look = DataCell(column, currentRow_).look;
  rect.bottom -= kBorderSize;
  if (pen.kind == GridPen::Kind::Line) {
    // The table's own pen keeps clear of the widest separator, in whichever cell it is.
    int widest = 0;
    for (const SegmentStyle& segment : style_.segments) {
      if (segment.separator.kind == GridPen::Kind::Line)
        widest = std::max<int>(widest, segment.separator.width);
    }
    rect.right -= kBorderSize + widest;
  } else {
    rect.right -= look.rightPen.width;
  }
  // The inset was already chosen by the kind of pen that the style gave, so this substitute does
  // not alter it. Without the focus, an empty pen is left as it is.
  if (!pen && focused) {
    pen = {.kind = GridPen::Kind::Line,
           .style = kAlternatePixels,
           .colour = IsHighlighted(column, currentRow_) ? look.highlightText : look.text};
  }
  Paint_Frame(painter, rect, pen);
}

void C_VARGRD::PaintDropMark(QPainter& painter) const {
  const int target = PositionAt(mousePoint_.x);
  if (target < 0) return;
  // A column dragged to the right is marked at the far edge of its target, one dragged to the left
  // at the near edge. From position 1 over 3 the mark stands at the left of 4; from 3 over 1, at
  // the left of 1.
  const int x = LeftOfPosition(target > gesturePosition_ ? target + 1 : target);
  painter.setClipping(false);
  painter.fillRect(x - kDropMarkWidth / 2, kBorderSize, kDropMarkWidth, DataArea().bottom,
                   To_QColor(System_Colour(SystemColour::Highlight)));
}

}  // namespace kiv
