// The columns: what the definition says of them, and which of them show.

#include <fmt/format.h>

#include <algorithm>

#include "kiv/controls/block/block_hooks.h"
#include "kiv/controls/block/bloque.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/extra_button.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/focus.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_item.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/object_position.h"

namespace kiv {
namespace {

using namespace block_flags;

constexpr LocalText kDefaultCaption{"Columna_{}", "Column_{}", "Coluna_{}"};
constexpr LocalText kChooserCaption{"{}(Selección de columnas)", "{}(Columns selection)",
                                    "{}(Seleção de colunas)"};
constexpr size_t kLongestCaption = 260;

struct Visibility {
  ColumnState state = ColumnState::Optional;
  bool byDefault = false;
  bool movable = false;
};

// For the settings from 1 on.
constexpr std::array<Visibility, 5> kVisibilitySettings{{
    {ColumnState::Optional, false, true},
    {ColumnState::Fixed, true, false},
    {ColumnState::Hidden, false, false},
    {ColumnState::Fixed, true, true},
    {ColumnState::Optional, false, false},
}};

Visibility Visibility_Of(const ObjectDef& column) {
  if (column.attr.lookFlags & kDataOnly) return {ColumnState::Hidden};
  if (column.attr.conditionFlags & ObjectAttr::kHasHideCondition) {
    const int setting = Eval_Expr_Int(column.attr.hideCondition);
    if (setting >= 1 && setting <= std::ssize(kVisibilitySettings))
      return kVisibilitySettings[setting - 1];
  }
  const uint16_t offer = column.item.listFlags & kOfferMask;
  const bool displayFlag = column.item.stepFlags & kDisplayFlag;
  Visibility visibility{.byDefault = true, .movable = true};
  if (offer == kAlwaysShown) visibility = {ColumnState::Fixed, true, displayFlag};
  if (offer == kOfferedOnly) visibility = {ColumnState::Optional, false, !displayFlag};
  if (column.item.inputFlags & kPassword) visibility.state = ColumnState::Hidden;
  return visibility;
}

CellAlignment Horizontal_Alignment_Of(const ObjectDef& column) {
  if (const CellAlignment given = Horizontal_Alignment(Item_Mode(column.item))) return given;
  if (!column.attr.HasValueOperand()) return kCellRight;
  const std::optional<ItemDesc> data = Field_Data_Item(column);
  return data && Is_Numeric_Type(data->type) ? kCellRight : kCellLeft;
}

CellAlignment Vertical_Alignment_Of(const ObjectDef& column, CellAlignment previous) {
  constexpr std::array kByMode{kCellTop, kCellTop, kCellBottom, kCellMiddle};
  const size_t mode = Bits(column.item.listFlags, kVerticalMask);
  return mode < kByMode.size() ? kByMode[mode] : previous;
}

// The first and the last column each get a pixel more, for the frame.
int Frame_Allowance(size_t position, size_t count) {
  return (position == 0) + (position + 1 == count);
}

std::set<int> Column_Run(int first, int count) {
  std::set<int> columns;
  for (int column = first; column < first + count; ++column) columns.insert(column);
  return columns;
}

}  // namespace

ChooserMode CVentanaControlBloque::GetChooserMode() const {
  return static_cast<ChooserMode>(Bits(Container().flags6, kChooserMask));
}

void CVentanaControlBloque::BuildColumns() {
  for (const ColumnPart& part : parts_.columns) Resolve_Position(part.item->attr);
  CellAlignment vertical = kCellTop;
  for (const ColumnPart& part : parts_.columns) {
    vertical = Vertical_Alignment_Of(*part.item, vertical);
    AddColumn(part, vertical);
  }
  CollectColumnGroups();
}

void CVentanaControlBloque::AddColumn(const ColumnPart& part, CellAlignment vertical) {
  const ObjectDef& definition = *part.item;
  const ObjectAttr& attr = definition.attr;
  const int number = grid_->BindColumn(part.segment);
  const Visibility visibility = Visibility_Of(definition);
  GridColumn column{
      .name = attr.columnName.empty() ? fmt::format("Column_{}", number + 1) : attr.columnName,
      .caption = attr.caption ? Eval_Expr_Text(attr.caption).value
                              : Localized_Format(kDefaultCaption, number + 1),
      .width = attr.lookFlags & kDataOnly ? 0 : std::max(DefinedWidth(number), 0),
      .state = visibility.state,
      .segment = part.segment,
      .position = number,
      .select_default = visibility.byDefault,
      .hor_alignment = Horizontal_Alignment_Of(definition),
      .ver_alignment = vertical,
      .col_segment = (definition.item.stepFlags & kGroupBreak) != 0,
      .movable = visibility.movable};
  if (column.width == 0 && column.state == ColumnState::Optional)
    column.state = ColumnState::Hidden;
  definitionColumns_.push_back(column);

  grid_->Column(number) = {
      .definition = &definition,
      .alignment = column.hor_alignment | vertical,
      .maxLength = definition.item.listFlags & kHasMaxLength ? definition.item.zerosToTrim : 0,
      .fixedWidth = (attr.lookFlags & kFixedColumn) != 0,
      .pinned = column.state == ColumnState::Fixed,
      .listed = (attr.lookFlags & kDataOnly) != 0};
  const bool summed = (attr.optionFlags & kHasTotals) && SetColumnTotals(number, attr.totals);
  loader_.AddColumn(part.item, column.hor_alignment, summed);
  if (definition.kind == ObjectKind::Field) CreateEditor(number);
}

// Its own width, else the distance to the next column or to the block's right edge.
int CVentanaControlBloque::DefinedWidth(int column) const {
  const Ventana& form = GetVentana();
  const ObjectDef& definition = ItemOf(column);
  const ObjectAttr& attr = definition.attr;
  if (attr.width > 0) {
    return form.XToPixels({CoordKind::Size, static_cast<EncodedCoord>(attr.width), 0, &attr})
        .pixels;
  }
  const int tenths = Scale_Char_Width(form.CellSize().width, definition.item.fontScale);
  auto leftInTenths = [&](EncodedCoord position) {
    return position < kPixelsFromOrigin ? (position - 1) * tenths
                                        : form.XToPixels({.code = position}).pixels * 10;
  };
  const int left = leftInTenths(attr.column);
  for (int next = column + 1; next < std::ssize(parts_.columns); ++next) {
    const ObjectAttr& following = ItemOf(next).attr;
    if (!(following.lookFlags & kDataOnly)) return (leftInTenths(following.column) - left) / 10;
  }
  const ObjectAttr& block = GetDefinition().attr;
  const bool inCells = block.width < kCellsFromFarEdge && !(block.placeFlags & kWidthInPercent);
  return inCells ? (block.width * tenths - left) / 10
                 : size_.width - grid_->Style().scrollBarWidth - left / 10;
}

void CVentanaControlBloque::CollectColumnGroups() {
  const GridRows& rows = grid_->Rows();
  for (int segment = 0; rows.SegmentCount() > 1 && segment < rows.SegmentCount(); ++segment) {
    const GridRowCache& cache = rows.Cache(segment);
    columnGroups_.push_back(Column_Run(cache.FirstColumn(), cache.ColumnCount()));
  }
  for (const BandParts* band : {&parts_.title, &parts_.footer}) {
    for (const ObjectPtr& item : band->items) {
      const int first = item->attr.column - 1;
      const int count = std::min<int>(item->attr.columnSpan, rows.ColumnCount() - first);
      if (first >= 0 && count > 1) columnGroups_.push_back(Column_Run(first, count));
    }
  }
}

void CVentanaControlBloque::SelectInitialColumns() {
  layout_ = std::make_unique<GridLayout>(definitionColumns_, selectedColumns_,
                                         static_cast<int>(GetChooserMode()));
  if (definitionColumns_.empty()) return;
  layout_->Restore(storageName_);
  if (GetChooserMode() != ChooserMode::Switch) return;

  const bool all = GetVentana().GetGridAdjust().columnCount != 0;
  if (all) {
    layout_->SelectAllColumns(selectedColumns_);
  } else {
    layout_->SelectDefaultColumns(selectedColumns_);
  }
  grid_->Button(GridButton::Columns).SetAlternate(all);
  FireGridEvent(all ? kEventAllColumns : kEventDefaultColumns);
}

void CVentanaControlBloque::AddColumnGroup(int first, int last) {
  columnGroups_.push_back(Column_Run(first, std::max(last - first + 1, 0)));
}

int CVentanaControlBloque::ApplyColumnOrder() {
  std::vector<ShownColumn> shown;
  int sum = 0;
  for (size_t i = 0; i < selectedColumns_.size(); ++i) {
    const GridColumn& column = selectedColumns_[i];
    const bool startsGroup = i > 0 && (column.segment > selectedColumns_[i - 1].segment ||
                                       selectedColumns_[i - 1].col_segment);
    shown.push_back(
        {column.position, column.width + Frame_Allowance(i, selectedColumns_.size()), startsGroup});
    sum += column.width;

    const GridColumn& designed = definitionColumns_[column.position];
    grid_->Column(column.position).alignment =
        (column.hor_alignment ? column.hor_alignment : designed.hor_alignment) |
        (column.ver_alignment ? column.ver_alignment : designed.ver_alignment);
  }
  grid_->SetColumnOrder(std::move(shown));
  return sum;
}

// Columns of one heading are told apart by a number: "Precio", "Precio(1)".
void CVentanaControlBloque::SetCaption(int column, std::string_view text) {
  if (ItemOf(column).attr.caption) return;
  std::string heading(Trim_Right(Skip_Blanks(text).substr(0, kLongestCaption)));
  std::ranges::replace(heading, '\n', ' ');
  std::string caption = heading.empty() ? Localized_Format(kDefaultCaption, column + 1) : heading;
  const auto earlier = std::span(definitionColumns_).first(column);
  for (int number = 1; std::ranges::count(earlier, caption, &GridColumn::caption) != 0; ++number) {
    caption = fmt::format("{}({})", heading, number);
  }
  definitionColumns_[column].caption = caption;
  const auto selected = std::ranges::find(selectedColumns_, column, &GridColumn::position);
  if (selected != selectedColumns_.end()) selected->caption = caption;
}

void CVentanaControlBloque::OnColSized(int position, int oldWidth, int newWidth, SizedBy cause) {
  selectedColumns_[position].width = newWidth - Frame_Allowance(position, selectedColumns_.size());
  layoutWidth_ += newWidth - oldWidth;
  layoutChanged_ = true;
  if (cause == SizedBy::User && !(Container().flags4 & kFixedWidth))
    WidenWindow(newWidth - oldWidth);
}

void CVentanaControlBloque::ApplyLayout(GridColumns selection) {
  selectedColumns_ = std::move(selection);
  ApplyColumnOrder();
  layout_->Save(definitionColumns_, storageName_, BloqueSetting::Base);
  layout_->Save(selectedColumns_, storageName_, BloqueSetting::Select);
  layoutChanged_ = false;
  const bool expanded = GridLayout::HasOptionalColumns(selectedColumns_);
  FitWindowToColumns(expanded);
  if (GetChooserMode() == ChooserMode::Switch) {
    grid_->Button(GridButton::Columns).SetAlternate(expanded);
    FireGridEvent(expanded ? kEventAllColumns : kEventDefaultColumns);
    if (!IsAlive()) return;
  }
  Layout();
  grid_->update();
}

// The dragged column takes along the columns that share a group with it but not with the target;
// the target stands for its own such group. Moving right puts them after that group, else before.
bool CVentanaControlBloque::MoveColumn(int fromPosition, int toPosition) {
  const auto count = std::ssize(selectedColumns_);
  if (fromPosition < 0 || toPosition < 0 || fromPosition >= count || toPosition >= count)
    return false;
  if (fromPosition == toPosition) return true;
  const int from = selectedColumns_[fromPosition].position;
  const int to = selectedColumns_[toPosition].position;
  auto goesWith = [&](int column, int leader, int other) {
    return column == leader || std::ranges::any_of(columnGroups_, [&](const std::set<int>& group) {
             return group.contains(leader) && group.contains(column) && !group.contains(other);
           });
  };
  GridColumns moving;
  GridColumns staying;
  std::optional<size_t> firstTarget;
  std::optional<size_t> lastTarget;
  for (const GridColumn& column : selectedColumns_) {
    if (goesWith(column.position, from, to)) {
      moving.push_back(column);
      continue;
    }
    if (goesWith(column.position, to, from)) {
      if (!firstTarget) firstTarget = staying.size();
      lastTarget = staying.size();
    }
    staying.push_back(column);
  }
  const size_t at = fromPosition < toPosition ? (lastTarget ? *lastTarget + 1 : staying.size())
                                              : firstTarget.value_or(0);
  staying.insert(staying.begin() + static_cast<ptrdiff_t>(std::min(at, staying.size())),
                 moving.begin(), moving.end());
  CloseChooser();
  ApplyLayout(std::move(staying));
  if (IsAlive()) Set_Focus(grid_->Handle());
  return true;
}

void CVentanaControlBloque::OnColumnDropped(int fromPosition, int toPosition) {
  MoveColumn(fromPosition, toPosition);
}

void CVentanaControlBloque::OnExtraButton(GridButton button) {
  if (button == GridButton::Export) return Call_If_Set(Block_Hooks().exportTable, *this);
  const std::string title = GetVentana().GetTitleText().substr(0, kLongestCaption);
  SelectColumns(Localized_Format(kChooserCaption, title));
}

}  // namespace kiv
