// What a cell shows: its own look, completed from its row, its column and the grid.

#include <QImage>

#include "kiv/grid/cell_painter.h"
#include "kiv/grid/vargrd.h"

namespace kiv {
namespace {

// Resolves text, colours, pens, font and images for one row and column, where rows from 0 on are
// data and negative rows are bands such as the headings. Data content comes from an overlay if
// that holds content, otherwise from the segment's row cache, and gaps in its look are filled from
// the column, the segment and the grid's style. Overlays of data cells are keyed by record rather
// than row, so they follow a record that moves, and they are laid over the finished look. A flash
// lives in its cell's overlay until the animation ends.
constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kBlack = Rgb(0, 0, 0);
// Green values below this count as dark: a highlight with green 0x90 gets white text, one with
// 0x91 gets black.
constexpr uint8_t kFirstLightGreen = 0x91;
// XORed into the background, so the line differs from it: white 0xFFFFFF gives 0x555555, black
// gives 0xAAAAAA.
constexpr Colour kGroupLineContrast = 0xAAAAAA;
// In this mode the group line replaces a bottom pen the cell already has; the other modes except
// 0, which draws none, leave such a pen alone.
constexpr int kLineUnderEveryGroup = 3;
// Keeps a frame cheap when thousands of rows share a key.
constexpr int kRowsSearchedForGroupPen = 256;
constexpr char kImageOnlyMark = 'i';

Colour First_Defined(std::initializer_list<Colour> colours) {
  for (Colour colour : colours) {
    if (colour != kColourUndefined) return colour;
  }
  return kColourUndefined;
}

// The horizontal and vertical halves are completed separately, so a cell that sets just its
// horizontal side still takes the vertical one from the usual alignment.
CellAlignment Completed(CellAlignment own, CellAlignment usual) {
  const CellAlignment horizontal = (own & kCellHorizontal ? own : usual) & kCellHorizontal;
  const CellAlignment vertical = (own & ~kCellHorizontal ? own : usual) & ~kCellHorizontal;
  return horizontal | vertical;
}

void Lay_Over(CellLook& look, const CellOverlay& overlay) {
  // Overlay colours go into the highlighted pair as well, so they still show when the cell is
  // selected.
  if (overlay.text != kColourUndefined) look.text = look.highlightText = overlay.text;
  if (overlay.back != kColourUndefined) look.back = look.highlightBack = overlay.back;
  if (overlay.inverted) {
    std::swap(look.text, look.highlightText);
    std::swap(look.back, look.highlightBack);
  }
  if (overlay.image) look.images = {overlay.image};
  // The flash comes last and so wins over overlay colours and inversion; without a second colour
  // the highlighted cell flashes in the first.
  if (overlay.flash && overlay.flash->running) {
    look.back = overlay.flash->current;
    look.highlightBack = First_Defined({overlay.flash->currentSecond, look.back});
  }
}

}  // namespace

ShownCell C_VARGRD::OnGetCell(int column, int row) const {
  return row < 0 ? BandCell(column, row) : DataCell(column, row);
}

// Creates the entry if there is none. The repaint is requested before the caller fills it in,
// which works because update() paints later, from the event loop.
CellOverlay& C_VARGRD::Overlay(int column, int64_t row) {
  update();
  return overlays_[{row, column}];
}

const CellOverlay* C_VARGRD::FindOverlay(int column, int64_t row) const {
  const auto found = overlays_.find({row, column});
  return found == overlays_.end() ? nullptr : &found->second;
}

void C_VARGRD::DropOverlaidContent(int segment, RecordNumber record) {
  // The key sorts by record first, so all overlays of a record lie together, starting at column 0.
  // Other segments number their own records, hence the segment check; colours, images and flashes
  // stay.
  auto overlay = overlays_.lower_bound({record, 0});
  for (; overlay != overlays_.end() && overlay->first.first == record; ++overlay) {
    if (rows_.GetColumnSegmentIndex(overlay->first.second) == segment)
      overlay->second.content.reset();
  }
  update();
}

// Null means there is nothing to show or edit here. The new row has no record either, but goes on,
// and its content is looked up under kNoRecord.
const StoredCell* C_VARGRD::ContentAt(int column, int row) const {
  const int segment = rows_.GetColumnSegmentIndex(column);
  const RecordNumber record = RecordAtRow(segment, row);
  if (record == kNoRecord && row != newRow_) return nullptr;
  const CellOverlay* overlay = FindOverlay(column, record);
  return overlay && overlay->content ? &*overlay->content
                                     : rows_.Cache(segment).Cell(record, column);
}

// The order matters: pens may be derived from the decided background, the outline image needs the
// completed alignment, and the overlay has the last word.
ShownCell C_VARGRD::DataCell(int column, int row) const {
  ShownCell cell{.definition = columns_[column].definition, .stored = ContentAt(column, row)};
  if (cell.stored) {
    cell.text = cell.stored->text;
    if (cell.stored->look) cell.look = *cell.stored->look;
  }
  CellLook& look = cell.look;
  look.alignment = Completed(look.alignment, columns_[column].alignment);
  if (!look.font) look.font = style_.font;
  DecideColours(look, column, row);
  DecidePens(look, column, row);
  AddOutlineImage(cell, column, row);
  if (const CellOverlay* overlay = FindOverlay(column, RecordAtCell(column, row))) {
    if (cell.stored) Lay_Over(look, *overlay);
  }
  return cell;
}

void C_VARGRD::DecideColours(CellLook& look, int column, int row) const {
  const SegmentStyle& segment = style_.segments[rows_.GetColumnSegmentIndex(column)];
  const Colour band = row % 2 == 0 ? segment.evenRows : segment.oddRows;
  look.text = First_Defined({look.text, columns_[column].text, style_.text});
  look.back = First_Defined({look.back, band, columns_[column].back, style_.back});
  look.highlightBack = First_Defined(
      {look.highlightBack, style_.highlightBack, System_Colour(SystemColour::Highlight)});
  // Works on the highlight background just decided, so that must be settled before the text
  // colour.
  const Colour contrast = Green_Of(look.highlightBack) < kFirstLightGreen ? kWhite : kBlack;
  look.highlightText = First_Defined({look.highlightText, style_.highlightText, contrast});
}

void C_VARGRD::DecidePens(CellLook& look, int column, int row) const {
  const ColumnStyle& usual = columns_[column];
  if (!look.bottomPen) look.bottomPen = usual.bottomPen;
  if (!look.rightPen) look.rightPen = usual.rightPen;
  // A separator between column groups overrides even the cell's own right pen.
  if (const GridPen separator = SeparatorAfter(ColumnPosition(column))) look.rightPen = separator;
  // Has to come before the grid's cellPen is filled in, or that pen would suppress the group line
  // in all modes but kLineUnderEveryGroup.
  if (const GridPen groupLine = GroupLineUnder(look, column, row)) look.bottomPen = groupLine;
  if (!look.bottomPen) look.bottomPen = style_.cellPen;
  if (style_.lastRowPen && row == RowCount() - 1) look.bottomPen = style_.lastRowPen;
}

GridPen C_VARGRD::SeparatorAfter(int position) const {
  if (position < 0 || position + 1 >= std::ssize(shown_) || !shown_[position + 1].startsGroup) {
    return {};
  }
  const int group = GroupOfPosition(position);
  return group < kMaxSegments ? style_.segments[group].separator : GridPen{};
}

// Gives a pen just for the last row of a run with equal keys. Of the cells in this column, the
// nearest one upwards with a groupPen supplies it, starting with the row itself.
GridPen C_VARGRD::GroupLineUnder(const CellLook& look, int column, int row) const {
  if (style_.groupLineMode == 0 || !rows_.IsMerged()) return {};
  if (look.bottomPen && style_.groupLineMode != kLineUnderEveryGroup) return {};
  auto keyAt = [this](int at) {
    const MergedRowId merged = rows_.MergedRowAt(ModelRow(at));
    return merged ? &rows_.Merged().Row(merged).key : nullptr;
  };
  const GridOrderKey* key = keyAt(row);
  auto sharesKey = [&](int at) { return keyAt(at) && *keyAt(at) == *key; };
  // The null test must stay first, since sharesKey dereferences key. A following row without a
  // merged row also ends the group.
  if (!key || sharesKey(row + 1)) return {};
  for (int above = row; row - above < kRowsSearchedForGroupPen && sharesKey(above); --above) {
    const StoredCell* cell = ContentAt(column, above);
    if (cell && cell->look && cell->look->groupPen) return cell->look->groupPen;
  }
  return {.kind = GridPen::Kind::Line, .colour = look.back ^ kGroupLineContrast};
}

void C_VARGRD::AddOutlineImage(ShownCell& cell, int column, int row) const {
  const int level = columns_[column].groupLevel;
  const MergedRowId merged = rows_.MergedRowAt(ModelRow(row));
  if (level == 0 || !rows_.IsGrouped() || !merged) return;
  if (cell.text.starts_with(kImageOnlyMark)) cell.text.clear();
  // A cell's own image takes precedence over the outline image.
  if (cell.look.images.normal) return;
  const OutlineImages& images = style_.outlineImages;
  if (rows_.Outline().HeadLevel(merged) != level) {
    // Its text lines up with that of the heads.
    if (images.expanded.normal && (cell.look.alignment & kCellLeft)) {
      cell.look.textOffset.x +=
          images.expanded.normal->deviceIndependentSize().toSize().width() + kCellPadding;
    }
    return;
  }
  switch (rows_.Outline().StateOf(merged, level)) {
    case NodeState::CollapsedHead: cell.look.images = images.collapsed; break;
    case NodeState::ExpandedHead: cell.look.images = images.expanded; break;
    case NodeState::OnlyRow: cell.look.images = images.onlyRow; break;
    case NodeState::Member: break;
  }
}

const HeadingCell* C_VARGRD::HeadingCellAt(int column, int row) const {
  for (const HeadingCell& cell : HeadingCells(Band_Of(row))) {
    if (cell.Covers(column, row)) return &cell;
  }
  return nullptr;
}

// Where no heading covers the cell, the band's style alone fills it. Vertical alignment falls back
// to the middle, not to that of the column.
ShownCell C_VARGRD::BandCell(int column, int row) const {
  const HeadingCell* heading = HeadingCellAt(column, row);
  ShownCell cell;
  if (heading) cell = {heading->text, heading->look, heading->definition};
  const BandStyle& band = StyleOf(Band_Of(row));
  CellLook& look = cell.look;
  look.alignment =
      Completed(look.alignment, (columns_[column].alignment & kCellHorizontal) | kCellMiddle);
  look.text = First_Defined({look.text, band.text});
  look.back = First_Defined({look.back, band.back});
  look.highlightText = System_Colour(SystemColour::HighlightText);
  look.highlightBack = System_Colour(SystemColour::Highlight);
  if (!look.font) look.font = band.font ? band.font : style_.font;

  int lastPosition = ColumnPosition(column);
  // Moves on to the last shown column under the heading: one that spans positions 2 to 4 gets the
  // separator that follows 4, whichever of them was asked for.
  while (heading && lastPosition >= 0 && lastPosition + 1 < std::ssize(shown_) &&
         heading->Covers(shown_[lastPosition + 1].column, row)) {
    ++lastPosition;
  }
  if (const GridPen separator = SeparatorAfter(lastPosition)) look.rightPen = separator;

  // A tall heading that reaches down to the last heading row carries the sort mark and level
  // image, even when asked about one of its upper rows.
  if (heading ? heading->Covers(column, kLastHeadingRow) : row == kLastHeadingRow) {
    cell.sortMark = rows_.SortMarkOf(column);
    if (const int level = columns_[column].groupLevel; level != 0 && rows_.IsGrouped()) {
      const bool collapsed = rows_.Outline().StateOfLevel(level) == LevelState::Collapsed;
      look.images =
          collapsed ? style_.outlineImages.levelCollapsed : style_.outlineImages.levelExpanded;
    }
  }
  if (heading) {
    // Heading overlays are stored under the heading's first column and top row, so one entry
    // serves its whole area.
    if (const CellOverlay* overlay = FindOverlay(heading->column, heading->topRow)) {
      Lay_Over(look, *overlay);
    }
  }
  return cell;
}

// Does nothing for a record out of view. The colour to fade back to is read from the complete
// look, including other overlay settings.
void C_VARGRD::FlashCell(int column, RecordNumber record, Colour colour) {
  const int row = RowOfRecord(rows_.GetColumnSegmentIndex(column), record);
  if (!IsRowInView(row) || !isVisible()) return;
  // An earlier flash must not be taken for the colour to return to.
  Overlay(column, record).flash.reset();
  const CellLook look = DataCell(column, row).look;
  const AnimatedCell cell{static_cast<int32_t>(record), column};
  Overlay(column, record).flash =
      StartColorAnimation(Handle(), colour, look.back, cell, look.highlightBack);
}

void C_VARGRD::EndFlash(const ColourAnimationPtr& flash) {
  for (const AnimatedCell& cell : flash->cells) {
    const auto found = overlays_.find({static_cast<RecordNumber>(cell.key), cell.column});
    // A newer flash may have replaced this one on the same cell; it must keep running.
    if (found == overlays_.end() || found->second.flash != flash) continue;
    CellOverlay& overlay = found->second;
    overlay.flash.reset();
    const bool coloured = First_Defined({overlay.text, overlay.back}) != kColourUndefined;
    // An entry that no longer holds anything is removed, so flashes do not make the map grow.
    if (!overlay.content && !overlay.image && !overlay.inverted && !coloured)
      overlays_.erase(found);
  }
  update();
}

}  // namespace kiv
