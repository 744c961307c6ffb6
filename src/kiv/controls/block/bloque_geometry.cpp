// A block follows the size of its form, and always shows whole rows.

#include <algorithm>

#include "kiv/controls/block/bloque.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/toolkit/screen.h"

namespace kiv {
namespace {

using namespace block_flags;

// Keeps a block's rectangle and its form's height in step. MeasureDefinedSize reads the defined
// origin, size and right margin, and TakeInitialBounds then settles the least height and both
// margins, which Layout relies on later. When the form is resized, OnWindowSized and FitToWorkArea
// adjust the proposed height and limits, and Layout places the grid in the result. These paths
// share HeightIn and SnappedHeight, so that the height offered to the form agrees with the one the
// block takes.
constexpr int kWidthAroundColumns = 3;
// A block shows rows for about this many pixels at least, but never needs more than three.
constexpr int kLeastRowsHeight = 34;
constexpr int kMostMinimumRows = 3;
// A height that passes a whole row by no more than this does not get another.
constexpr int kRowSlack = 3;

}  // namespace

// Switch mode overrides the flag, because FitWindowToColumns has to change the width when optional
// columns come or go.
bool CVentanaControlBloque::HasFixedWidth() const {
  return (Container().flags4 & kFixedWidth) && GetChooserMode() != ChooserMode::Switch;
}

void CVentanaControlBloque::MeasureDefinedSize() {
  ComputeOrigin();
  size_ = {ComputeWidth().value_or(0), ComputeHeight().value_or(0)};
  // Zero stands for no defined minimum and leaves definedMinimumHeight_ as it was.
  if (const auto minimum = static_cast<EncodedCoord>(Container().minHeight)) {
    definedMinimumHeight_ = GetVentana().YToPixels({CoordKind::Size, minimum, origin_.y}).pixels;
  }
  if (!rightMargin_) rightMargin_ = std::max(GetVentana().UsableSize().width - Bounds().right, 0);
}

// Adding almost a row before the snap makes it round up, less the slack. With rows of 20 and
// nothing around them, 103 becomes 119 and gives 100, while 104 becomes 120 and stays so. A
// smaller or negative height is raised to minimumHeight_ before the snap.
int CVentanaControlBloque::SnappedHeight(int height) const {
  const int roundedUp = height + grid_->Style().rowHeight - kRowSlack - 1;
  return grid_->SnapHeightToRows(std::max(roundedUp, minimumHeight_));
}

// Needs the right margin from MeasureDefinedSize and a row height in the grid's style, which is a
// divisor here.
void CVentanaControlBloque::TakeInitialBounds(int columnsWidth) {
  const GridStyle& style = grid_->Style();
  Ventana& form = GetVentana();
  layoutWidth_ = columnsWidth + kWidthAroundColumns;
  if (!definitionColumns_.empty()) {
    size_.width = layoutWidth_ + style.scrollBarWidth;
    rightMargin_ = std::max(*rightMargin_ - style.scrollBarWidth - kEdgeSize, 0);
  }
  // The division rounds up: rows of 20 give (34 + 19) / 20 = 2, rows of 40 give 1, and rows of 10
  // give 4, which is cut to 3.
  const int leastRows =
      std::min((kLeastRowsHeight + style.rowHeight - 1) / style.rowHeight, kMostMinimumRows);
  minimumHeight_ = leastRows * style.rowHeight + grid_->HeightAroundRows();
  size_.height = SnappedHeight(size_.height);
  // Taken after the snap, so that HeightIn finds the same height again in an unchanged form.
  if (!bottomMargin_) {
    bottomMargin_ = std::max(form.UsableSize().height - GetContainerTop() - Bounds().bottom, 0);
  }
  // With its margin, so that the first layout finds the columns the width they asked for.
  Rect room = Bounds();
  if (!HasFixedWidth() && !IsInContainer()) room.right += *rightMargin_;
  form.ExtendLayout(room, *bottomMargin_ - form.HiddenTickerHeight());
  Place(Bounds());
  grid_->FitToWindow();
  PlaceListedColumns();
}

void CVentanaControlBloque::PlaceListedColumns() {
  const Ventana& form = GetVentana();
  for (int number = 0; number < std::ssize(parts_.columns); ++number) {
    ColumnStyle& column = grid_->Column(number);
    if (!column.listed) continue;
    const ObjectAttr& attr = ItemOf(number).attr;
    column.listedLeft =
        form.XToPixels({.code = static_cast<EncodedCoord>(attr.column), .attr = &attr}).pixels;
    column.listedWidth = form.XToPixels({CoordKind::Size, static_cast<EncodedCoord>(attr.width),
                                         column.listedLeft, &attr})
                             .pixels;
  }
}

// A block with neither a relative row nor a relative height reaches down to its bottom margin.
// With a relative row alone, 0 goes to SnappedHeight and the block gets its minimum height.
int CVentanaControlBloque::HeightIn(Size client) {
  if (Container().flags4 & kFixedHeight) return size_.height;
  if ((relativeFlags_ & kHeightToFarEdge) || !(relativeFlags_ & (kRowRelative | kHeightRelative))) {
    const int bottom = client.height + GetVentana().HiddenTickerHeight() - *bottomMargin_;
    return SnappedHeight(bottom - GetContainerTop() - origin_.y);
  }
  return SnappedHeight(relativeFlags_ & kHeightRelative ? ComputeHeight(client).value_or(0) : 0);
}

void CVentanaControlBloque::Layout() {
  if (!ready_) return;
  const Size client = GetVentana().UsableSize();
  if (relativeFlags_ & (kColumnRelative | kRowRelative)) ComputeOrigin();
  Size size{size_.width, GetVentana().IsCreated() ? HeightIn(client) : size_.height};
  if (!HasFixedWidth()) {
    const bool relative = (relativeFlags_ & kWidthRelative) && !(relativeFlags_ & kWidthToFarEdge);
    size.width =
        relative ? ComputeWidth().value_or(size.width) : client.width - *rightMargin_ - origin_.x;
  }
  // Compared before Place, while the old width is still at hand.
  const bool resized = size.width != size_.width;
  Place(Rect::At(origin_, size));
  if (resized) grid_->FitToWindow();
  PlaceListedColumns();
  grid_->AdjustLayout();
}

void CVentanaControlBloque::OnWindowSized(SizeProposal& proposal) {
  const bool inPercent = (relativeFlags_ & kHeightRelative) && !(relativeFlags_ & kHeightToFarEdge);
  if (!ready_ || (Container().flags4 & kFixedHeight) || inPercent ||
      (relativeFlags_ & kRowRelative))
    return;
  // Adds back what HeightIn takes off. With a margin of 30, an origin at 10 and no container top
  // or ticker, a proposed 400 leaves 360 for the block; if that snaps to 345, the form gets 385.
  int height = GetContainerTop() + origin_.y + HeightIn(proposal.size) + *bottomMargin_ -
               GetVentana().HiddenTickerHeight();
  // The limit counts as 0 at least and ResolveFonts keeps the row height at 1 or more, so the loop
  // ends.
  while (proposal.heightLimit && height > std::max(*proposal.heightLimit, 0))
    height -= grid_->Style().rowHeight;
  proposal.size.height = std::max(height, 0);
}

void CVentanaControlBloque::FitToWorkArea(SizeLimits& limits) {
  if (!ready_) return;
  if (Container().flags4 & kFixedHeight) {
    limits.minimum.height = limits.maximum.height = GetVentana().UsableSize().height;
    return;
  }
  const int around =
      GetContainerTop() + origin_.y + *bottomMargin_ - GetVentana().HiddenTickerHeight();
  // The limits are for the form and the rows for the block: with 60 around it, a form's minimum of
  // 200 asks for 140 here.
  const int least = std::max(definedMinimumHeight_, limits.minimum.height - around);
  limits.minimum.height = around + SnappedHeight(least);
  limits.maximum.height = around + grid_->SnapHeightToRows(limits.maximum.height - around);
  limits.maximum.height = KeepAboveScreenBottom(limits.maximum.height);
  limits.increment.height = grid_->Style().rowHeight;
}

// Whole rows are taken off a height that would reach past the lower edge of the screens, though
// never below the height that the form has now.
int CVentanaControlBloque::KeepAboveScreenBottom(int usableHeight) const {
  const Ventana& form = GetVentana();
  const QRect inner = form.geometry();
  const QRect outer = form.frameGeometry();
  const VerticalSpan screens = Get_Monitors_Vertical_Span(From_QRect(outer));
  // Without a screen span to measure by, or with the form's top already below it, the height is
  // left alone.
  if (screens.bottom <= screens.top || inner.top() >= screens.bottom) return usableHeight;
  const int frameBelow = outer.bottom() - inner.bottom();
  const int room = screens.bottom - frameBelow - form.GetStatusBarHeight() - inner.top();
  const int excess = usableHeight - room;
  if (excess <= 0) return usableHeight;
  const int rowHeight = grid_->Style().rowHeight;
  // The added row covers the remainder: an excess of 30 with rows of 20 takes off (30 / 20 + 1) *
  // 20 = 40.
  return std::max(usableHeight - (excess / rowHeight + 1) * rowHeight, form.UsableSize().height);
}

bool CVentanaControlBloque::WantsSizableWindow() const {
  constexpr uint16_t kFixedSize = kFixedHeight | kFixedWidth;
  return ready_ && (Container().flags4 & kFixedSize) != kFixedSize;
}

void CVentanaControlBloque::WidenWindow(int pixels) {
  Ventana& form = GetVentana();
  if (pixels == 0 || form.windowState() != Qt::WindowNoState) return;
  form.ResizeUsableArea({form.UsableSize().width + pixels, form.UsableSize().height});
}

void CVentanaControlBloque::FitWindowToColumns(bool showsOptionalColumns) {
  int width = kWidthAroundColumns;
  for (const GridColumn& column : selectedColumns_) width += column.width;
  // The exchange stores the new width and yields the old one, so going from 203 to 253 saves a
  // change of 50. The window's own change is measured against the block's present width instead.
  const int change = width - std::exchange(layoutWidth_, width);
  if (!HasFixedWidth()) WidenWindow(width + grid_->Style().scrollBarWidth - size_.width);
  GetVentana().SaveGridAdjust(showsOptionalColumns, change);
  grid_->FitToWindow();
}

}  // namespace kiv
