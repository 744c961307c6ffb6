// Display effects on the cells of a block.

#include "kiv/controls/block/bloque.h"
#include "kiv/grid/vargrd.h"
#include "kiv/look/image_holder.h"
#include "kiv/toolkit/message_numbers.h"
#include "qz/interpreter/hooks.h"

namespace kiv {
namespace {

using block_flags::kHasEffects;

void Take_Colours(CellOverlay& overlay, const EffectColours& colours) {
  const bool shows = !(colours.ended && colours.restoresAtEnd);
  auto given = [&](Colour colour) {
    return shows && colours.given && colour != kColourNone ? colour : kColourUndefined;
  };
  overlay.text = given(colours.text);
  overlay.back = given(colours.back);
  overlay.inverted = shows && colours.swap;
}

GridImage Image_Of(const RunningEffect& effect) {
  const CachedImage holder = effect.CurrentImage();
  if (!holder || !holder->HasImage() || effect.Colours().ended) return nullptr;
  return std::make_shared<const QImage>(
      holder->HasAlpha() ? holder->Image()
                         : With_Colour_Key(holder->Image(), ColourKey::LightGrey));
}

}  // namespace

bool CVentanaControlBloque::HasEffects(int segment) const {
  return std::ranges::any_of(parts_.columns, [segment](const ColumnPart& column) {
    return column.segment == segment && (column.item->item.listFlags & kHasEffects);
  });
}

EffectCell CVentanaControlBloque::EffectCellOf(int column, RecordNumber record) const {
  const GridSegment& segment = segments_[SegmentOf(column)];
  return {column, record, segment.File(), segment.View()};
}

// What does not play now is remembered, so that a statement can start it by the item's label.
void CVentanaControlBloque::ScheduleEffect(const ObjectDef& item, const EffectCell& cell) {
  const auto& schedule = Effect_Hooks().scheduleCell;
  if (!schedule || !(item.item.listFlags & kHasEffects) || !IsAlive()) return;
  const CodeRef program = item.item.effects;
  if (schedule(program, Handle(), cell, EffectStart::First) || item.attr.label == 0) return;
  rememberedEffects_[item.attr.label][{cell.column, cell.row}] = {program, cell};
}

void CVentanaControlBloque::AnnounceRecord(int segment, RecordNumber record) {
  const GridRowCache& cache = grid_->Rows().Cache(segment);
  for (int column = cache.FirstColumn(); column < cache.FirstColumn() + cache.ColumnCount();
       ++column) {
    if ((ItemOf(column).item.listFlags & kHasEffects) && segments_[segment].EnsureRecord(record)) {
      ScheduleEffect(ItemOf(column), EffectCellOf(column, record));
    }
  }
}

void CVentanaControlBloque::AnnounceRemoval(int segment, RecordNumber record) {
  const GridRowCache& cache = grid_->Rows().Cache(segment);
  for (int column = cache.FirstColumn(); column < cache.FirstColumn() + cache.ColumnCount();
       ++column) {
    const ObjectDef& item = ItemOf(column);
    if (!(item.item.listFlags & kHasEffects)) continue;
    Call_If_Set(Effect_Hooks().restartCell, Handle(), EffectCellOf(column, record));
    rememberedEffects_[item.attr.label].erase({column, record});
  }
}

bool CVentanaControlBloque::SwitchEffects(bool on, uint16_t label) {
  const auto effects = rememberedEffects_[label];  // a copy, as scheduling runs program code
  for (const auto& [place, effect] : effects) {
    if (!IsAlive()) break;
    const GridSegment& segment = segments_[SegmentOf(effect.cell.column)];
    const GridSegment::SavedPlace saved(segment);
    if (!on) {
      Call_If_Set(Effect_Hooks().restartCell, Handle(), effect.cell);
    } else if (effect.cell.row < 0 || segment.EnsureRecord(effect.cell.row)) {
      Effect_Hooks().scheduleCell(effect.program, Handle(), effect.cell, EffectStart::Again);
    }
  }
  return !effects.empty();
}

// An effect without a column of its own plays on all the cells of its record.
void CVentanaControlBloque::ShowEffect(RunningEffect& effect, uint32_t message) {
  const EffectCell cell = effect.Cell();
  for (int column = 0; column < std::ssize(parts_.columns) && IsAlive(); ++column) {
    const GridSegment& segment = segments_[SegmentOf(column)];
    const auto record = static_cast<RecordNumber>(cell.row);
    if (cell.column >= 0 ? column != cell.column : segment.File() != cell.file) continue;
    if (cell.row >= 0 && !grid_->Rows().Cache(SegmentOf(column)).Row(record)) continue;

    CellOverlay& overlay = grid_->Overlay(column, cell.row);
    if (effect.HasColourMode()) Take_Colours(overlay, effect.Colours());
    if (message == VWM_EFECTO_APPLY) continue;
    overlay.image = message == VWM_EFECTO_STEP ? Image_Of(effect) : nullptr;
    overlay.content.reset();
    if (cell.row > 0 && !busy_ && effect.RestorePersistents()) {
      const GridSegment::SavedPlace place(segment);
      Call_If_Set(Effect_Hooks().setRefreshing, true);
      if (segment.SeekRecord(record)) ReloadCell(column, record);
      Call_If_Set(Effect_Hooks().setRefreshing, false);
    }
  }
  if (message == VWM_EFECTO_STEP) effect.StepHandled();
}

}  // namespace kiv
