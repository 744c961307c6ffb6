// Keys, messages, timers and the focus.

#include <algorithm>

#include "kiv/grid/cell_editor.h"
#include "kiv/grid/vargrd.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/message_numbers.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/clock.h"
#include "qz/base/message_box.h"

namespace kiv {
namespace {

// Routes input to the grid's other parts. A key is tried as an end to a gesture or to the current
// row, then by the owner, then as navigation, and text at last starts an edit, toggles a group or
// searches by typing. Messages and timers are dispatched by number, and unknown messages go to the
// owner. Calls to the owner can destroy the grid, hence the IsAlive test between the steps.
constexpr int64_t kTypingPauseMillis = 1000;
constexpr size_t kLongestTypedText = 49;

// The wParam of VWM_GRID_CURRENT_ROW.
constexpr int kAskCurrentRow = 1;
constexpr int kSetCurrentRow = 2;

bool Types_Text(const KeyStroke& stroke) {
  // Without the cast, characters above 127 would be negative where char is signed, and would not
  // count as text.
  return static_cast<unsigned char>(stroke.character) >= ' ' && !stroke.modifiers.control &&
         !stroke.modifiers.alt;
}

}  // namespace

bool C_VARGRD::OnKey(const KeyStroke& stroke) {
  if (stroke.IsModifierKey()) return false;
  NoteUserActivity();
  // A key cancels the pending drop of the current row that a click has started.
  Kill_Timer(Handle(), kClickTimer);
  if (stroke.key == VK_ESCAPE && gesture_ != Gesture::None) {
    EndGesture();
    return true;
  }
  if (stroke.key == VK_ESCAPE && SelectsWholeRows() && currentRow_ != kNoRow) {
    DropCurrentRow();
    return true;
  }
  if (stroke.key != VK_NONE && owner_.OnCellKey(stroke.key, CurrentColumn())) return true;
  // Reports the key as used if the grid is gone, so that nothing more is done with it.
  if (!IsAlive() || Navigate(stroke)) return true;
  if (!Types_Text(stroke)) return false;

  if (StartEdit()) {
    // The typed character replaces the cell's text instead of being added to it.
    editor_->setText(To_QString({&stroke.character, 1}));
  } else if (!ToggleGroupByKey(stroke.character)) {
    TypeAhead(stroke.character);
  }
  return true;
}

bool C_VARGRD::Navigate(const KeyStroke& stroke) {
  // One row less than is visible, so a page keeps a row of the previous one in view.
  const int page = std::max(VisibleRowCount() - 1, 1);
  const int lastPosition = static_cast<int>(shown_.size()) - 1;
  int position = currentPosition_;
  int row = currentRow_;
  switch (stroke.key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_PRIOR: row -= page; break;
    case VK_NEXT: row += page; break;
    case VK_HOME: row = 0; break;
    case VK_END: row = RowCount() - 1; break;
    case VK_LEFT: position = stroke.modifiers.control ? 0 : position - 1; break;
    case VK_RIGHT: position = stroke.modifiers.control ? lastPosition : position + 1; break;
    default: return false;
  }
  typed_.clear();
  // Position and row may lie outside the grid here; MoveByUser limits them. While there is a new
  // row, the cursor cannot leave it.
  MoveByUser(position, HasNewRow() ? newRow_ : row,
             stroke.modifiers.shift ? Extend::Range : Extend::No);
  return true;
}

bool C_VARGRD::ToggleGroupByKey(char character) {
  const MergedRowId row = rows_.MergedRowAt(ModelRow(currentRow_));
  if (!rows_.IsGrouped() || !row || (character != '+' && character != '-')) return false;
  const GroupOutline& outline = rows_.Outline();
  const bool expands = character == '+';
  // Starts at the level this row heads, or at the deepest one for other rows. With '+', levels
  // that are not collapsed are passed over: a head of level 1 that is open there but collapsed at
  // level 2 opens level 2.
  int level = outline.HeadLevel(row) != 0 ? outline.HeadLevel(row) : outline.Depth();
  while (expands && level < outline.Depth() &&
         outline.StateOf(row, level) != NodeState::CollapsedHead) {
    ++level;
  }
  SetGroupState(row, level, expands ? LevelState::Expanded : LevelState::Collapsed);
  return true;
}

void C_VARGRD::TypeAhead(char character) {
  const int64_t now = Clock_Time_Millis().Total();
  if (now - std::exchange(lastTypedMillis_, now) > kTypingPauseMillis) typed_.clear();
  if (typed_.size() < kLongestTypedText) typed_ += character;

  const int segment = rows_.TypeAheadSegment(CurrentColumn());
  const GridRowCache& cache = rows_.Cache(segment);
  const std::optional<TypeAheadMatch> match = cache.TypeAhead(typed_);
  if (!match) return;
  // Must be computed before typed_ is cleared. If the current record matches as well as the best
  // one, the cursor stays, so typing on does not jump between equal records.
  const bool stays = cache.MatchLength(CurrentRecordOf(segment), typed_) >= match->length;
  // Just the beginning of the text was found: the cursor still goes to that match, but the next
  // character starts a new search.
  if (match->length < typed_.size()) {
    Warning_Beep();
    typed_.clear();
  }
  if (stays) return;
  // The match sits in a collapsed group. Its row number exists once the group is open, so it is
  // looked up again below.
  if (rows_.IsGrouped() && RowOfRecord(segment, match->record) == kNoRow) {
    rows_.Outline().Reveal(rows_.Merged().RowOf(segment, match->record));
    UpdateScrollBars();
    owner_.OnLevelStatesChanged();
  }
  MoveByUser(currentPosition_, RowOfRecord(segment, match->record));
}

std::optional<int64_t> C_VARGRD::OnMessage(Message& message) {
  switch (message.number) {
    case VWM_KEEPS_ENTER: return 1;
    case VWM_FOCUS_CONTROL: Set_Focus(Handle()); return 0;
    case VWM_GRID_ROW_SYNC: owner_.OnRowSync(); return 0;
    case VWM_GRID_FIT_COLUMNS: FitToWindow(); return 0;
    case VWM_GRID_REDRAW: update(); return 0;
    case VWM_ANIM_BEGIN:
    case VWM_ANIM_STEP:
    case VWM_CELL_UPDATED: update(); return 1;
    case VWM_ANIM_END:
      if (const auto* flash = message.Payload<ColourAnimationPtr>()) EndFlash(*flash);
      return 1;
    case VWM_DEFERRED_REPAINT: {
      // Taking the flag here means a paint that is still due is done once.
      const bool late = std::exchange(awaitsPaint_, false);
      if (late && isVisible()) Paint_Now(*this);
      Trace_Redisplay_Completed(Handle(), late ? "painted" : "already-painted");
      return 0;
    }
    case VWM_GRID_CURRENT_ROW:
      if (message.wParam == kAskCurrentRow) return currentRow_;
      if (message.wParam == kSetCurrentRow && message.lParam != currentRow_) {
        SetCurrentRow(static_cast<int>(message.lParam));
        // This path tells the owner at once, unlike GotoRecord, which posts a message.
        if (SelectsWholeRows()) owner_.OnRowSync();
      }
      return 0;
    default: return owner_.OnPrivateMessage(message);
  }
}

void C_VARGRD::OnTimer(int id) {
  switch (id) {
    case kFollowTimer: return FollowWhenIdle();
    case kHoldTimer: return StartDrag();
    case kDragScrollTimer: return ScrollWhileDragging();
    // The timer is killed first, so one click drops the row once.
    case kClickTimer: Kill_Timer(Handle(), id); return DropCurrentRow();
    default: return;
  }
}

void C_VARGRD::OnFocusGained(WindowHandle previous) {
  update();
  // Moves between the grid and its own children, such as the editor, are not reported as a change
  // of focus.
  if (!Is_Within(previous, Handle())) owner_.OnGridFocus(true);
}

void C_VARGRD::OnFocusLost(WindowHandle next) {
  update();
  if (Is_Within(next, Handle())) return;
  EndGesture();
  owner_.OnGridFocus(false);
}

}  // namespace kiv
