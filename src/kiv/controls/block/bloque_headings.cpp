// The cells of the heading and the footer, which are filled again at every redisplay.

#include <algorithm>

#include "kiv/controls/block/bloque.h"
#include "kiv/grid/vargrd.h"
#include "kiv/look/named_font.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/fields/field_item.h"

namespace kiv {
namespace {

using namespace block_flags;

// The row that a program is told while the attributes of a band's cell are evaluated.
constexpr int kEvaluatedBandRow = 1;

// Builds the cells of a block's heading and footer and hands each band to the grid as one list.
// ApplyDefinition is the entry: a block with a title part gets its heading from that part's items
// through BandCell, one without gets a cell per column from ColumnHeadings, and a footer comes
// from its items. Evaluating texts and looks can run program code, so the block is asked whether
// it is still alive between cells. Cells point to their definitions, which therefore have to
// outlive them.
CellAlignment Alignment_In_Band(const ObjectDef& item) {
  // Indexed by the raw bits, so 0 and 2 both mean bottom; a value past the table adds no vertical
  // flag.
  constexpr std::array kVerticalByMode{kCellBottom, kCellTop, kCellBottom, kCellMiddle};
  const size_t vertical = Bits(item.item.listFlags, kVerticalMask);
  const int placed = Bits(item.attr.alignmentFlags, kHeadingAlignmentMask);
  return Horizontal_Alignment(placed != 0 ? placed : Item_Mode(item.item)) |
         (vertical < kVerticalByMode.size() ? kVerticalByMode[vertical] : 0);
}

}  // namespace

// The title wins over the caption, and the column's name serves when neither is given. StyleBand
// counts the line breaks of this same text to size the heading.
std::string CVentanaControlBloque::HeadingTextOf(int column) const {
  const ObjectDef& definition = ItemOf(column);
  if (definition.item.columnTitle) return Eval_Composite_Text(definition.item.columnTitle, "");
  return definition.attr.caption ? Eval_Expr_Text(definition.attr.caption).value
                                 : definition.attr.columnName;
}

std::vector<HeadingCell> CVentanaControlBloque::ColumnHeadings() {
  std::vector<HeadingCell> cells;
  for (int column = 0; column < std::ssize(parts_.columns) && IsAlive(); ++column) {
    const ObjectDef& definition = ItemOf(column);
    HeadingCell cell{.column = column, .text = HeadingTextOf(column), .definition = &definition};
    cell.look.multiLine = cell.text.find('\n') != std::string::npos;
    cell.look.ellipsis = true;
    cell.look.font =
        Get_Style_Font(definition.item.fontGroup, "bloque-encabezado", UndefinedFont::GivesNone);
    SetCaption(column, cell.text);
    cells.push_back(std::move(cell));
  }
  return cells;
}

std::optional<HeadingCell> CVentanaControlBloque::BandCell(const ObjectDef& item, GridBand band) {
  const ObjectAttr& attr = item.attr;
  const int columnCount = static_cast<int>(parts_.columns.size());
  // Definitions count columns from 1 and the grid from 0; an item outside the block's columns gets
  // no cell.
  const int column = attr.column - 1;
  if (column < 0 || column >= columnCount) return std::nullopt;

  // An item's row is the lowest of those that it spans.
  const bool isHeading = band == GridBand::Heading;
  const int bandRows = (isHeading ? parts_.title : parts_.footer).rows;
  // The band must have at least one row here, since a clamp needs its lower bound to be no greater
  // than its upper.
  const int lowest = std::clamp<int>(attr.row, 1, bandRows);
  const int rows = std::clamp<int>(attr.rowSpan, 1, lowest);
  // In a band of 3 rows, an item at row 3 that spans 2 has lowest 3 and rows 2, so it starts one
  // row above the band's last.
  HeadingCell cell{.topRow = Last_Row_Of(band) - bandRows + lowest - rows + 1,
                   .rows = rows,
                   .column = column,
                   .columns = std::clamp<int>(attr.columnSpan, 1, columnCount - column),
                   .definition = &item};

  const FieldText shown = Get_Display_Text(item);
  const bool squeezed =
      parts_.footer && item.kind == ObjectKind::Literal && Is_Numeric_Type(shown.desc.type);
  cell.text = squeezed ? Squeeze_Blanks(shown.text) : shown.text;
  // Expressions in the item's look see this cell as the one being evaluated, so it has to be set
  // before LookOf and cleared right after.
  evaluated_ = {column, kEvaluatedBandRow};
  cell.look = loader_.LookOf(item, isHeading ? scheme::kGridHeader : scheme::kGridFooter);
  evaluated_.reset();
  // Set after LookOf, whose result would otherwise replace it.
  cell.look.alignment = Alignment_In_Band(item);
  cell.look.imagePlace = static_cast<ImagePlace>(Bits(attr.alignmentFlags, kHeadingImagePlaceMask));
  cell.look.multiLine |= cell.text.find('\n') != std::string::npos;
  cell.look.ellipsis = true;

  // A heading over several columns names none of them in particular, so it sets no caption.
  if (isHeading && cell.columns == 1) SetCaption(column, cell.text);
  ScheduleEffect(item, {.column = column, .row = cell.topRow});
  return cell;
}

void CVentanaControlBloque::ApplyDefinition(GridBand band) {
  if (!ready_ || !IsAlive()) return;
  const BandParts& parts = band == GridBand::Heading ? parts_.title : parts_.footer;
  std::vector<HeadingCell> cells;
  if (band == GridBand::Heading) {
    ReadLevelVariables();
    if (!parts) cells = ColumnHeadings();
  }
  for (const ObjectPtr& item : parts.items) {
    if (!IsAlive()) return;
    if (std::optional<HeadingCell> cell = BandCell(*item, band)) cells.push_back(std::move(*cell));
  }
  grid_->SetHeadingCells(band, std::move(cells));
}

}  // namespace kiv
