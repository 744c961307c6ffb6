// What statements, menus and tips ask of a block.

#include "kiv/controls/block/bloque.h"
#include "kiv/forms/ventana.h"
#include "kiv/grid/extra_button.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/qt_conversions.h"
#include "kiv/window_services/control_services.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lifecycle.h"

namespace kiv {
namespace {

using namespace block_flags;

// Answers what reaches a block from outside: private messages, walks over selected records, the
// steps of a context menu and requests for tips. OnPrivateMessage sorts the messages and passes
// selection queries and menu steps to their own methods. Those keep state between calls:
// unvisitedSelection_ holds the rest of a walk, and kept_ the record on which a menu opened. Tips
// are asked for by cell or button; a markup tip goes to the form as a message instead of being
// returned.
constexpr int kRecordKept = 2;

constexpr LocalText kExportTip{"Exporta los datos de la tabla a excel",
                               "Use this button to export grid's data to excel",
                               "Exporta os dados da tábua a Excel"};
constexpr LocalText kFewerColumnsTip{"Haga clic aquí para mostrar menos columnas.",
                                     "Click here to show less columns.",
                                     "Clique aqui para mostrar menos colunas."};
constexpr LocalText kMoreColumnsTip{"Haga clic aquí para mostrar más columnas.",
                                    "Click here to show more columns.",
                                    "Clique aqui para mostrar mais colunas."};
constexpr LocalText kContextMenuTip{
    "Puede dar clic derecho sobre los registros para acceder al menú de contexto",
    "Right ClicK over the records to see context menu",
    "Pode dar clique dereito sobre os egistros para acessar aos menu de contexto"};

// A column's tip has its heading's text before the split mark, and its cells' after it.
SplitText Bloque_Format_Cell_Text(WindowHandle grid, const ObjectDef& item, SplitSide side,
                                  std::string_view cellText) {
  // A blank cell has nothing to repeat, so the item's own tip is used if it has one.
  const bool repeatsCell = (item.item.stepFlags & kTipIsCellText) && !cellText.empty();
  if (Is_Finishing() || (!repeatsCell && !(item.item.inputFlags & kHasTip))) return {};
  // Sent before the tip is evaluated, so that the program's handler can still prepare what the tip
  // reads.
  Dispatch_Object_Event(grid, item, side == SplitSide::Before ? kEventHeadingTip : kEventCellTip);
  return repeatsCell ? SplitText{std::string(cellText)}
                     : Eval_Composite_Text_Ex(item.item.tip, side).value;
}

}  // namespace

// An empty result means that the message was not handled here, which is also the answer before the
// block is ready. A handled message gives a number, and 0 is one of them.
std::optional<int64_t> CVentanaControlBloque::OnPrivateMessage(Message& message) {
  if (!ready_) return std::nullopt;
  const auto wParam = static_cast<int>(message.wParam);
  switch (message.number) {
    case VWM_REFRESH_LABEL:
      // A band named in lParam is filled again alone; other values redisplay the block.
      if (const auto band = static_cast<GridBand>(message.lParam);
          band == GridBand::Heading || band == GridBand::Footer) {
        ApplyDefinition(band);
      } else {
        Redisplay();
      }
      return 1;
    case VWM_EFECTO_APPLY:
    case VWM_EFECTO_STEP:
    case VWM_EFECTO_END_IMAGES:
      if (const auto* effect = message.Payload<RunningEffectPtr>())
        ShowEffect(**effect, message.number);
      return 1;
    case VWM_SWITCH_EFFECTS: return SwitchEffects(wParam != 0, Low_Word(message.lParam));
    case VWM_GRID_TOTAL_CHANGED: OnTotalChanged(wParam, TotalKind::Sum); return 0;
    case VWM_GRID_COUNT_CHANGED: OnTotalChanged(wParam, TotalKind::Count); return 0;
    case VWM_ANCHOR_MENU: return OnKeepRecord(wParam);
    case VWM_QUERY_SELECTED: {
      auto* query = message.Payload<SelectionQuery>();
      return query && OnSelectionQuery(wParam, *query);
    }
    case VWM_ANCHOR_RECT: {
      auto* area = message.Payload<Rect>();
      if (!area || grid_->CurrentRow() == kNoRow) return 0;
      // Callers expect screen coordinates: with the grid's corner at (300, 200), a cell at (40,
      // 60) is reported at (340, 260).
      const QPoint corner = grid_->mapToGlobal(QPoint());
      *area = grid_->CellRect(grid_->CurrentColumn(), grid_->CurrentRow())
                  .MovedBy(corner.x(), corner.y());
      return 1;
    }
    default: return std::nullopt;
  }
}

// The selection is noted at the start of a walk, since the program may change records on its way.
bool CVentanaControlBloque::OnSelectionQuery(int code, SelectionQuery& query) {
  // A negative part means the first segment, and a part past the last one is refused.
  const int index = std::max(query.part, 0);
  if (index >= std::ssize(segments_)) return false;
  const GridSegment& segment = segments_[index];
  switch (code) {
    case kQuerySelectionSource:
      query.first = segment.File();
      query.second = segment.View();
      return true;
    case kQuerySelectedCount:
      query.first = static_cast<int32_t>(grid_->SelectedRecords(index).size());
      // An empty selection stores 0 and also answers false.
      return query.first != 0;
    case kQueryFirstSelected: {
      const std::vector<RecordNumber> records = grid_->SelectedRecords(index);
      // Replaces what was left of an earlier walk, then goes on to the loop below like a request
      // for the next record. The queue holds no segment, so later requests have to name the same
      // part.
      unvisitedSelection_.assign(records.begin(), records.end());
      break;
    }
    case kQueryNextSelected: break;
    default: return false;
  }
  while (!unvisitedSelection_.empty()) {
    const RecordNumber record = unvisitedSelection_.front();
    unvisitedSelection_.pop_front();
    // A record that can no longer be found, perhaps deleted during the walk, is skipped. It has
    // left the queue by then, so the loop ends.
    if (!segment.SeekRecord(record)) continue;
    query.first = static_cast<int32_t>(record);
    return true;
  }
  return false;
}

// A menu's command is for the record on which it opened, wherever that has moved since.
int CVentanaControlBloque::OnKeepRecord(int step) {
  switch (static_cast<AnchorMenuStep>(step)) {
    case AnchorMenuStep::Before:
      // While a record is kept, a second menu does not replace it; without a current record there
      // is nothing to keep.
      if (keeping_ || grid_->CurrentRecordNumber() == kNoRecord) return 0;
      keeping_ = true;
      kept_ = {grid_->CurrentSegment(), grid_->CurrentRow(), grid_->CurrentRecordNumber()};
      return kRecordKept;
    // Just the flag is cleared. The kept record stays, because a command may be checked after its
    // menu has closed.
    case AnchorMenuStep::After: keeping_ = false; return 0;
    case AnchorMenuStep::MayRunCommand:
      // The command is refused with 0 if no record was kept or it cannot be reached any more.
      if (kept_.record == kNoRecord || !segments_[kept_.segment].GotoRecord(kept_.record)) return 0;
      // The grid's row moves only if another record has become current, since the kept one may now
      // be on a different row.
      if (grid_->CurrentRecordOf(kept_.segment) != kept_.record) {
        grid_->SetCurrentRow(grid_->RowOfRecord(kept_.segment, kept_.record));
      }
      return 1;
  }
  return 0;
}

std::string CVentanaControlBloque::CellTipText(int column, int row, const Rect& area) {
  const ObjectDef* item = &ItemOf(column);
  SplitText tip;
  if (row < 0) {
    const HeadingCell* heading = grid_->HeadingCellAt(column, row);
    // A heading cell's own tip takes precedence over that of the column's item, which matters for
    // titles made of separate items.
    if (heading && (heading->definition->item.inputFlags & kHasTip)) item = heading->definition;
    tip = Bloque_Format_Cell_Text(Handle(), *item, SplitSide::Before, {});
  } else {
    const GridSegment& segment = segments_[SegmentOf(column)];
    // Has to be made before GotoRecord moves the segment, as it holds the place to come back to.
    const GridSegment::SavedPlace place(segment);
    if (!segment.GotoRecord(grid_->RecordAtCell(column, row))) return {};
    const std::string cellText(Trim(grid_->OnGetCell(column, row).text));
    tip = Bloque_Format_Cell_Text(Handle(), *item, SplitSide::After, cellText);
  }
  // A record's own text is never taken for markup.
  const bool isCellText = row >= 0 && (item->item.stepFlags & kTipIsCellText);
  const bool isMarkup =
      (item->item.checkFlags & kMarkupTip) || (!isCellText && tip.text.starts_with('<'));
  // Evaluating the tip may have ended the block, so it must be alive before the form is asked to
  // show anything.
  if (!isMarkup || tip.text.empty() || !IsAlive()) return tip.text;

  // The area is in the grid's coordinates, and the form needs it in its own.
  const QPoint corner = grid_->mapTo(&GetVentana(), QPoint());
  Message request{.number = VWM_SHOW_CUSTOM_TIP,
                  .payload = CustomTipRequest{area.MovedBy(corner.x(), corner.y()), tip.text,
                                              tip.integer, tip.thousandths}};
  Send_Message(GetVentana().Handle(), request);
  // Empty, so that the caller does not show a second tip beside the form's.
  return {};
}

std::string CVentanaControlBloque::ButtonTipText(GridButton kind) {
  const CUGExtBtn& button = grid_->Button(kind);
  if (!button.HasImage()) return {};
  if (kind == GridButton::Export) return Localized(kExportTip);
  if (GetChooserMode() != ChooserMode::Switch) return Localized(kContextMenuTip);
  // The alternate image is the one for fewer columns, as ChooserImages arranges it, so the tip
  // says what a click would do next.
  return Localized(button.IsAlternate() ? kFewerColumnsTip : kMoreColumnsTip);
}

}  // namespace kiv
