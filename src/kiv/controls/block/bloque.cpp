// A block's set-up, its redisplay and its end.

#include "kiv/controls/block/bloque.h"

#include <fmt/format.h>

#include "db/file_layer.h"
#include "kiv/controls/block/block_hooks.h"
#include "kiv/controls/block/block_list.h"
#include "kiv/controls/field/campo.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/message_numbers.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/hooks.h"

namespace kiv {

using namespace block_flags;

CVentanaControlBloque::CVentanaControlBloque(ControlSite site) : CVentanaControl(std::move(site)) {}

// The list holds plain pointers, so a block that goes without Destroy must still leave it. After
// Destroy there is nothing left to erase.
CVentanaControlBloque::~CVentanaControlBloque() { Remove_Bloque(*this); }

// False until Create has built the grid and again from Destroy on, so a listed block can still be
// deaf to changes.
bool CVentanaControlBloque::FollowsRecords() const {
  return ready_ && IsAlive() && !(Container().flags2 & kUnbound);
}

int CVentanaControlBloque::SegmentOf(int column) const {
  return grid_->Rows().GetColumnSegmentIndex(column);
}

// Procedures run along the way and may close the block, hence the repeated checks of IsAlive. The
// grid comes first, since the later steps all work on it.
void CVentanaControlBloque::Create() {
  grid_ = MakeWindow<C_VARGRD>(Id(), static_cast<GridOwner&>(*this));
  Run_Phase_Procedures(GetDefinition(), Phase::OpenFiles, PhasePart::Before);
  if (!IsAlive()) return;
  // From here on the block is listed, but ready_ is still false, so record changes pass it by
  // while the grid is being built.
  Add_Bloque(*this);
  BuildGrid();
  if (!IsAlive()) return;

  // Must precede Redisplay, which returns at once while this is false. The initial rows come after
  // it, as they are checked against the rows that are loaded.
  ready_ = true;
  if (IsInContainer()) Layout();
  Redisplay();
  GotoInitialRows();
  if (IsAlive() && (Container().flags2 & kLive)) Add_Live_Control(*this);
}

void CVentanaControlBloque::BuildGrid() {
  const ObjectDef& definition = GetDefinition();
  parts_ = Parts_Of_Block(Site().definition);
  for (const ObjectPtr& segment : parts_.segments) segments_.emplace_back(segment);
  // A block without a name is told apart by its container number: number 3 in the form VENTAS is
  // stored under VENTAS\bloque_3.
  const std::string ownName =
      !definition.name.empty() ? definition.name
                               : fmt::format("bloque_{}", Send_Message(GetParentWindow().Handle(),
                                                                       VWM_CONTAINER_NUMBER));
  storageName_ = GetVentana().GetDefinition().name + '\\' + ownName;

  GridRows& rows = grid_->RowsToSetUp();
  rows.SetSegmentCount(static_cast<int>(segments_.size()));
  const int mergeMode = Bits(definition.attr.outlineFlags, kMergeModeMask);
  rows.SetMergeMode(static_cast<MergeMode>(mergeMode));

  ApplyBehaviour();
  MeasureDefinedSize();
  BuildColumns();
  DeclareOutline();
  RestyleGrid();
  LoadImages();
  BindLabels();
  SelectInitialColumns();
  // The initial bounds need the sum of the widths, which ApplyColumnOrder answers once the initial
  // columns are selected.
  TakeInitialBounds(ApplyColumnOrder());
  ApplyOrders();
}

// Label 0 stands for no label and binds nothing.
void CVentanaControlBloque::Bind(uint16_t label, int part, int64_t context) {
  if (label == 0 || !IsAlive()) return;
  Bind_Display({label, Handle(), part, GetVentana().Handle(), context});
}

void CVentanaControlBloque::BindLabels() {
  // Segment 0 is the block itself, whose label is bound here, so the loop over the segments starts
  // at 1.
  BindData(GetDefinition().attr.label);
  for (int segment = 1; segment < std::ssize(segments_); ++segment) {
    Bind(segments_[segment].Definition().attr.label, segment);
  }
  for (int column = 0; column < std::ssize(parts_.columns); ++column) {
    Bind(ItemOf(column).attr.label, column);
  }
  for (GridBand band : {GridBand::Heading, GridBand::Footer}) {
    const BandParts& parts = band == GridBand::Heading ? parts_.title : parts_.footer;
    for (const auto* objects : {&parts.parts, &parts.items}) {
      for (const ObjectPtr& object : *objects) {
        // A band's objects have no part number of their own, so the context carries the band
        // instead.
        Bind(object->attr.label, DisplayBinding::kPlainControl, static_cast<int>(band));
      }
    }
  }
}

// The defined row counts from 1 and the grid's from 0: with 10 rows, 3 goes to grid row 2, while 0
// or 11 leaves the cursor where it is. A segment that is not the grid's current one is also passed
// over, though its expression has been evaluated by then.
void CVentanaControlBloque::GotoInitialRows() {
  for (int index = 0; index < std::ssize(segments_) && IsAlive(); ++index) {
    const ObjectDef& segment = segments_[index].Definition();
    if (!segment.attr.initialRow || (segment.container.flags2 & kUnbound)) continue;
    const auto [row, error] = Eval_Expr_Short(segment.attr.initialRow);
    Raise_Runtime_Error(error);
    if (Failed(error) || index != grid_->CurrentSegment() || row < 1 || row > grid_->RowCount())
      continue;
    grid_->SetCurrentRow(row - 1);
    // Or the next redisplay would go back to the file's own record.
    segments_[index].GotoRecord(grid_->CurrentRecordNumber());
    grid_->PostRowSync();
  }
}

void CVentanaControlBloque::Destroy() {
  // Leaves the list first, so that no record change reaches the block while its editors and
  // segments are being closed.
  Remove_Bloque(*this);
  ready_ = false;
  // The exchange clears the mark, so a second call does not save the layout again. An unchanged
  // layout is not stored at all.
  if (std::exchange(layoutChanged_, false) && layout_) {
    layout_->Save(definitionColumns_, storageName_, BloqueSetting::Base);
    layout_->Save(selectedColumns_, storageName_, BloqueSetting::Select);
  }
  CloseChooser();
  for (const auto& [column, editor] : editors_) editor->Destroy();
  for (GridSegment& segment : segments_) segment.Close();
  if (grid_) Call_If_Set(Effect_Hooks().removeWindow, Handle());
  CVentanaControl::Destroy();
}

// Does nothing while records are being read, as busy_ says, or before the block is ready. The grid
// is hidden before the sources are refreshed and shown only at the end, so a changed hide
// condition takes effect without showing old rows. Procedures may close the block between the
// steps.
void CVentanaControlBloque::Redisplay(int force) {
  if (!ready_ || !IsAlive() || busy_) return;
  const ObjectAttr& attr = GetDefinition().attr;
  if (attr.conditionFlags & ObjectAttr::kHasHideCondition)
    hidden_ = Eval_Expr_Int(attr.hideCondition) != 0;
  if (hidden_) grid_->hide();

  RefreshSources(force != 0);
  // While a record is being entered, its buffer must not be read over.
  const bool entering = grid_->IsEditing() || grid_->HasNewRow();
  if (IsAlive() && !(Container().flags2 & kKeepsCurrentRow) && !entering) RepositionCurrent();
  if (IsAlive()) Run_Phase_Procedures(GetDefinition(), Phase::Display, PhasePart::Before);
  ApplyDefinition(GridBand::Heading);
  ApplyDefinition(GridBand::Footer);
  if (IsAlive() && !hidden_ && IsShown()) grid_->show();
}

// Rereads the file's current record and moves the grid to it. A row sync is posted only if that
// leaves the grid on another record than the one last notified, and not when whole rows are
// selected.
void CVentanaControlBloque::RepositionCurrent() {
  const GridSegment& segment = segments_[grid_->CurrentSegment()];
  Reread_Record(segment.File(), segment.View());
  grid_->GotoRecord(segment.CurrentRecord(), grid_->CurrentRecordNumber());
  if (!grid_->SelectsWholeRows() && grid_->CurrentRecordNumber() != notified_.record)
    grid_->PostRowSync();
}

// An item of the title or the footer has no control of its own here, so its whole band is applied
// again. Other items, the columns among them, are left to the base class.
Redisplayed CVentanaControlBloque::RedisplayIfItem(const ObjectDef& item) {
  for (GridBand band : {GridBand::Heading, GridBand::Footer}) {
    const auto& items = (band == GridBand::Heading ? parts_.title : parts_.footer).items;
    if (std::ranges::find(items, &item, &ObjectPtr::get) == items.end()) continue;
    ApplyDefinition(band);
    return Redisplayed::Yes;
  }
  return CVentanaControl::RedisplayIfItem(item);
}

// Answers the column group under the cursor as it was before the call, not a row. If the given
// group is shown, the cursor moves to its first shown column, and the selection event fires only
// when the group changes. An unknown group just queries.
int CVentanaControlBloque::CurrentRow(int group) {
  if (!ready_) return kNotAnswered;
  // While a cell's attribute is being evaluated, that cell's column is the answer and the cursor
  // stays put.
  if (evaluated_) return evaluated_->column;
  const int before = grid_->GroupOfPosition(grid_->CurrentPosition());
  for (int position = 0; position < std::ssize(grid_->ShownColumns()); ++position) {
    if (grid_->GroupOfPosition(position) != group) continue;
    grid_->SetCurrentPosition(position);
    if (group != before) FireCellChange(kEventSelectionChange);
    break;
  }
  return before;
}

std::optional<std::string> CVentanaControlBloque::QueryRow() {
  if (!ready_ || grid_->CurrentRow() == kNoRow || grid_->CurrentColumn() == kNoColumn)
    return std::nullopt;
  return grid_->OnGetCell(grid_->CurrentColumn(), grid_->CurrentRow()).text;
}

std::optional<std::string> CVentanaControlBloque::GetRowKey(std::string_view given) {
  if (!grid_) return std::nullopt;
  // During an evaluation the key is the cell's row, counted from 1 and padded to four digits: row
  // 6 gives 0007. The given key matters only outside one.
  return evaluated_ ? fmt::format("{:04}", evaluated_->row + 1) : grid_->KeyText(given);
}

}  // namespace kiv
