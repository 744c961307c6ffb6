// The grid's parts, and where they lie.

#include "kiv/grid/vargrd.h"

#include <fmt/format.h>
#include <QCursor>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "kiv/grid/extra_button.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

// In pixels. FitToWindow applies it to the columns it scales, so they may together come out wider
// than the room when that is very small.
constexpr int kNarrowestColumn = 3;

}  // namespace

// Button() indexes buttons_ by the value of GridButton, so their order here must match that enum.
// The scroll bars are children of the grid, and Qt deletes them with it.
C_VARGRD::C_VARGRD(QWidget* parent, int controlId, GridOwner& owner)
    : QWidget(parent),
      MessageTarget(this, controlId),
      owner_(owner),
      verticalBar_(new QScrollBar(Qt::Vertical, this)),
      horizontalBar_(new QScrollBar(Qt::Horizontal, this)),
      buttons_{new CUGExtBtn(*this, owner, GridButton::Export),
               new CUGExtBtn(*this, owner, GridButton::Columns)} {
  SetTabStop(true);
  setMouseTracking(true);
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole
  // exposed area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // DataArea asks isHidden(), which for a child is false until it is hidden explicitly. Without
  // this the bar would take up height before the first layout.
  horizontalBar_->hide();
  for (QScrollBar* bar : {verticalBar_, horizontalBar_}) {
    bar->setContextMenuPolicy(Qt::NoContextMenu);
    // ScrollTo and UpdateScrollBars block the bars' signals when they set values, so their changes
    // do not count as user activity or come back here.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      NoteUserActivity();
      ScrollTo(verticalBar_->value(), horizontalBar_->value());
    });
    connect(bar, &QScrollBar::sliderMoved, this, [this, bar](int value) {
      const std::string hint = bar == verticalBar_ ? OnVScrollHint(value) : OnHScrollHint(value);
      QToolTip::showText(QCursor::pos(), To_QString(hint), bar);
    });
    connect(bar, &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
  }
}

std::string C_VARGRD::OnVScrollHint(int64_t row) { return fmt::format("VSRow:{}", row); }
std::string C_VARGRD::OnHScrollHint(int column) { return fmt::format("Col:{}", column); }

int C_VARGRD::BindColumn(int segment) {
  rows_.BindColumn(segment);
  columns_.emplace_back();
  return rows_.ColumnCount() - 1;
}

void C_VARGRD::SetHeadingCells(GridBand band, std::vector<HeadingCell> cells) {
  (band == GridBand::Heading ? headingCells_ : footerCells_) = std::move(cells);
  update(To_QRect(BandArea(band)));
}

const std::vector<HeadingCell>& C_VARGRD::HeadingCells(GridBand band) const {
  return band == GridBand::Heading ? headingCells_ : footerCells_;
}

// The edit and the gesture end first, while the positions they refer to still fit the old order.
// The current column is also read before the swap, and the cursor then follows it to its new
// position, or goes to 0 if it is no longer shown.
void C_VARGRD::SetColumnOrder(std::vector<ShownColumn> shown) {
  CancelInPlaceEdit();
  EndGesture();
  const int current = CurrentColumn();
  shown_ = std::move(shown);
  exactWidths_.clear();
  for (const ShownColumn& column : shown_) exactWidths_.push_back(column.width);
  currentPosition_ = std::max(ColumnPosition(current), 0);
  leftPosition_ = 0;
  AdjustLayout();
}

int C_VARGRD::ColumnPosition(int column) const {
  const auto found = std::ranges::find(shown_, column, &ShownColumn::column);
  return found == shown_.end() ? -1 : static_cast<int>(found - shown_.begin());
}

// Counts the group starts up to and including `position`. With starts at positions 2 and 5,
// position 1 is in group 0, position 2 in group 1 and position 6 in group 2.
int C_VARGRD::GroupOfPosition(int position) const {
  const auto end = shown_.begin() + std::min<size_t>(position + 1, shown_.size());
  return static_cast<int>(
      std::count_if(shown_.begin(), end, std::mem_fn(&ShownColumn::startsGroup)));
}

// A width from the user replaces the exact one; for a fitted width FitToWindow has already stored
// the unrounded value. The layout is not adjusted here, so the caller must do that after its last
// change.
void C_VARGRD::SetColumnWidth(int position, int width, SizedBy cause) {
  const int oldWidth = std::exchange(shown_[position].width, width);
  if (cause == SizedBy::User) exactWidths_[position] = width;
  if (oldWidth != width) owner_.OnColSized(position, oldWidth, width, cause);
}

// Kept, fixed and zero-width columns first take their share of the room, and the others divide the
// rest in proportion to their exact widths. Nothing is resized when the total already fills the
// area, or exceeds it by no more than the border.
void C_VARGRD::FitToWindow(int kept) {
  int room = DataArea().Width();
  int excess = -room;
  double wanted = 0;
  std::vector<int> flexible;
  for (int position = 0; position < std::ssize(shown_); ++position) {
    const ShownColumn& column = shown_[position];
    excess += column.width;
    if (position < kept || columns_[column.column].fixedWidth || column.width == 0) {
      room -= column.width;
    } else {
      flexible.push_back(position);
      wanted += exactWidths_[position];
    }
  }
  // The last column's line may lie under the frame.
  if (room > 0 && (excess < 0 || excess > kBorderSize)) {
    // Taken before the loop, which uses up `room`. For room 300 and exact widths 100, 100 and 250
    // the factor is 2/3: the first two become 67 each, and the last takes the remaining 166, so
    // rounding leaves no gap.
    const double factor = room / wanted;
    for (int position : flexible) {
      exactWidths_[position] *= factor;
      const int scaled = static_cast<int>(std::lround(exactWidths_[position]));
      const int width = std::max(position == flexible.back() ? room : scaled, kNarrowestColumn);
      room -= width;
      SetColumnWidth(position, width, SizedBy::Fitting);
    }
  }
  AdjustLayout();
}

const BandStyle& C_VARGRD::StyleOf(GridBand band) const {
  return band == GridBand::Heading ? style_.heading : style_.footer;
}

int C_VARGRD::HeightAroundRows() const {
  return style_.heading.Height() + style_.footer.Height() + 2 * kBorderSize;
}

// Rounds down to whole rows: with 50 around the rows and a row height of 20, 137 becomes 130. A
// height too small for one row gives the frame and bands alone.
int C_VARGRD::SnapHeightToRows(int height) const {
  const int rows = std::max((height - HeightAroundRows()) / style_.rowHeight, 0);
  return HeightAroundRows() + rows * style_.rowHeight;
}

int C_VARGRD::VisibleRowCount() const {
  return std::max(DataArea().Height() / style_.rowHeight, 0);
}

// At least one row counts as visible, so the top row is in view even when the area is lower than a
// row.
bool C_VARGRD::IsRowInView(int row) const {
  return row >= topRow_ && row < topRow_ + std::max(VisibleRowCount(), 1);
}

Rect C_VARGRD::DataArea() const {
  const int barHeight = horizontalBar_->isHidden() ? 0 : kScrollBarSize;
  return {kBorderSize, kBorderSize + style_.heading.Height(),
          width() - kBorderSize - style_.scrollBarWidth,
          height() - kBorderSize - style_.footer.Height() - barHeight};
}

// The bands adjoin the data area, so a horizontal bar, whose height DataArea has taken off, lies
// below the footer.
Rect C_VARGRD::BandArea(GridBand band) const {
  const Rect data = DataArea();
  const int height = StyleOf(band).Height();
  const int top = band == GridBand::Heading ? data.top - height : data.bottom;
  return {data.left, top, data.right, top + height};
}

// One of the loops runs at most. Columns scrolled off get a place left of the frame: with widths
// 40, 50 and 60 and leftPosition_ 2, position 0 lies 90 to the left of the border.
int C_VARGRD::LeftOfPosition(int position) const {
  int left = kBorderSize;
  for (int i = leftPosition_; i < position; ++i) left += shown_[i].width;
  for (int i = position; i < leftPosition_; ++i) left -= shown_[i].width;
  return left;
}

// An x within the left frame counts as the first column in view; one past the last column gives
// -1.
int C_VARGRD::PositionAt(int x) const {
  int right = kBorderSize;
  for (int position = leftPosition_; position < std::ssize(shown_); ++position) {
    right += shown_[position].width;
    if (x < right) return position;
  }
  return -1;
}

Rect C_VARGRD::CellRect(int column, int row) const {
  int top = DataArea().top + (row - topRow_) * style_.rowHeight;
  int height = style_.rowHeight;
  if (row < 0) {
    const GridBand band = Band_Of(row);
    height = StyleOf(band).rowHeight;
    // Band rows are negative and counted up from the band's bottom: its last row ends there, and
    // the row before it lies one height higher.
    top = BandArea(band).bottom - (Last_Row_Of(band) - row + 1) * height;
  }
  if (const int position = ColumnPosition(column); position >= 0) {
    return Rect::At({LeftOfPosition(position), top}, {shown_[position].width, height});
  }
  // A column without a position can still have a cell in the data rows if it is listed. That cell
  // is placed from the frame, so it does not move when the columns scroll sideways.
  if (row < 0 || column < 0 || !columns_[column].listed) return {};
  const ColumnStyle& listed = columns_[column];
  return Rect::At({kBorderSize + listed.listedLeft, top}, {listed.listedWidth, height});
}

// The span runs over column numbers, not positions, so the rectangle also covers whatever is shown
// between the spanned columns. The height of one row is then multiplied by the rows the cell
// spans.
Rect C_VARGRD::HeadingRect(const HeadingCell& cell) const {
  QRect covered;
  for (int column = cell.column; column < cell.column + cell.columns; ++column) {
    covered |= To_QRect(CellRect(column, cell.topRow));
  }
  covered.setHeight(covered.height() * cell.rows);
  return From_QRect(covered);
}

std::optional<C_VARGRD::Hit> C_VARGRD::HitTest(Point point) const {
  const int position = PositionAt(point.x);
  if (position < 0) return std::nullopt;
  Hit hit{position, shown_[position].column};
  for (GridBand band : {GridBand::Heading, GridBand::Footer}) {
    const Rect area = BandArea(band);
    if (!area.Contains(point)) continue;
    // The inverse of the band case in CellRect. With a bottom of 60 and rows of 20, y from 40 to
    // 59 gives the last row and 39 the one before.
    hit.row = Last_Row_Of(band) - (area.bottom - 1 - point.y) / StyleOf(band).rowHeight;
    return hit;
  }
  if (!DataArea().Contains(point)) return std::nullopt;
  hit.row = topRow_ + (point.y - DataArea().top) / style_.rowHeight;
  if (hit.row >= RowCount()) return std::nullopt;
  // A listed cell wins over the shown column at the same point. The hit then names the listed
  // column but keeps the position under the pointer.
  for (int column = 0; column < rows_.ColumnCount(); ++column) {
    if (columns_[column].listed && CellRect(column, hit.row).Contains(point)) {
      return Hit{position, column, hit.row};
    }
  }
  return hit;
}

void C_VARGRD::resizeEvent(QResizeEvent*) { AdjustLayout(); }

void C_VARGRD::AdjustLayout() {
  int columnsWidth = 0;
  for (const ShownColumn& column : shown_) columnsWidth += column.width;
  // Decided before DataArea is used for heights, since the bar's visibility changes its bottom.
  // Its width does not depend on this bar.
  horizontalBar_->setVisible(style_.canScroll && columnsWidth > DataArea().Width() + kBorderSize);

  const Rect data = DataArea();
  const int bottom = height() - kBorderSize;
  horizontalBar_->setGeometry(data.left, bottom - kScrollBarSize, data.Width(), kScrollBarSize);

  // The strip on the right is shared out: the Columns button takes the heading's height from the
  // top, the Export button its own from the bottom, and the vertical bar gets what is left.
  Rect bar{data.right, kBorderSize, data.right + style_.scrollBarWidth, bottom};
  CUGExtBtn& columns = Button(GridButton::Columns);
  CUGExtBtn& exporter = Button(GridButton::Export);
  columns.setGeometry(bar.left, bar.top, bar.Width(), style_.heading.Height());
  bar.top += columns.height();
  const int exportHeight =
      exporter.HasImage() ? std::max(kScrollBarSize, style_.footer.rowHeight) : 0;
  bar.bottom -= exportHeight;
  exporter.setGeometry(bar.left, bar.bottom, bar.Width(), exportHeight);
  verticalBar_->setGeometry(To_QRect(bar));
  verticalBar_->setEnabled(style_.canScroll);
  UpdateScrollBars();
}

// Finds the leftmost position from which all later columns fit, walking back from the last. Widths
// 100, 80, 120 and 90 in a usable 250 give 2, as 90 and 120 fit but 80 more does not.
void C_VARGRD::UpdateScrollBars() {
  int lastLeft = static_cast<int>(shown_.size()) - 1;
  for (int used = lastLeft < 0 ? 0 : shown_.back().width; lastLeft > 0; --lastLeft) {
    used += shown_[lastLeft - 1].width;
    if (used > DataArea().Width() + kBorderSize) break;
  }
  // A new range can clamp a bar's value and signal it, which would scroll the grid while the other
  // bar is still out of date.
  const QSignalBlocker quietVertical(verticalBar_);
  const QSignalBlocker quietHorizontal(horizontalBar_);
  const int page = std::max(VisibleRowCount(), 1);
  verticalBar_->setRange(0, style_.canScroll ? std::max(RowCount() - page, 0) : 0);
  verticalBar_->setPageStep(page);
  horizontalBar_->setRange(0, style_.canScroll ? std::max(lastLeft, 0) : 0);
  horizontalBar_->setPageStep(1);
  // Repeating the old place lets the bars clamp it to the new ranges, for instance after rows have
  // gone.
  ScrollTo(topRow_, leftPosition_);
}

// The bars do the clamping, and the fields are read back from them. With 100 rows and a page of
// 20, asking for row 95 gives 80. The editor is placed after that, since cell rectangles depend on
// both fields.
void C_VARGRD::ScrollTo(int topRow, int leftPosition) {
  const QSignalBlocker quietVertical(verticalBar_);
  const QSignalBlocker quietHorizontal(horizontalBar_);
  verticalBar_->setValue(topRow);
  horizontalBar_->setValue(leftPosition);
  topRow_ = verticalBar_->value();
  leftPosition_ = horizontalBar_->value();
  PlaceEditor();
  update();
}

}  // namespace kiv
