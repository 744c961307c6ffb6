// Focus, keys, clipboard and undo, as all picture edits share them.
#include "kiv/controls/picture_edit/pic_edit.h"

namespace kiv {

// Turns focus changes, keys, characters and clipboard commands into edits of value_, leaving to
// virtual methods what differs between kinds of edit. An edit changes value_, calls ShowValue and
// only then places the caret, which is clipped to the shown text. OnFocusIn arms clearOnFirstKey_,
// which lets the first character replace the value until a key or the user's choice of a place
// disarms it. lastKey_ links repeated erasing into one undo step, and the host decides where the
// focus goes.
void CPicEdit::OnFocusIn() {
  if (readOnly_) return;
  clearOnFirstKey_ = !options_.manualEditing;
  // Caret positions are positions of the value, so all of it must be on show.
  ShowValue(ShowReason::Loaded);
  PlaceCaretOnEntry();
}

void CPicEdit::NormalizeValue(bool returning) {
  // Reloading the edit's own text puts it into its normal form: a date's year typed as 24 comes
  // back from GetText as 2024.
  if (NormalizesOnLeaving() && (!returning || NormalizesBeforeReturning())) InsertText(GetText());
}

bool CPicEdit::OnKey(EditKey key, bool shift) {
  if (!selection_.IsEmpty() || !KeepsFirstKeyClearing(key)) clearOnFirstKey_ = false;
  const bool handled = HandleKey(key, shift);
  // Set after HandleKey, which compares the new key with the previous one.
  lastKey_ = key;
  return handled;
}

bool CPicEdit::KeepsFirstKeyClearing(EditKey key) const {
  using enum EditKey;
  return key == Other || key == Escape || key == Up || key == Down || key == Insert;
}

bool CPicEdit::HandleKey(EditKey key, bool shift) {
  using enum EditKey;
  switch (key) {
    case Other: return false;
    case Backspace:
    case Delete:
      // A run of one key is undone as a whole.
      if (!readOnly_) Erase(key, key != lastKey_);
      break;
    case Tab:
      // The list hears of the key before the focus moves away.
      if (HasList()) host_.OnListKey(key);
      host_.MoveFocus(!shift);
      break;
    case Enter: HasList() ? host_.OnListKey(key) : host_.AcceptEntry(); break;
    case Escape: HasList() ? host_.OnListKey(key) : host_.CancelEntry(); break;
    case PageUp:
    case PageDown:
      if (HasList()) host_.OnListKey(key);
      break;
    case Home:
    case End: MoveCaret(key, shift); break;
    case Left:
    case Right: MoveSideways(key, shift); break;
    case Up:
    case Down: StepOrLeave(key, shift); break;
    case Insert:
      if (!readOnly_) SetInsertMode(!insertMode_);
      break;
  }
  return true;
}

void CPicEdit::StepOrLeave(EditKey key, bool shift) {
  const bool up = key == EditKey::Up;
  // The host may use the key to step the value; only otherwise does it reach the list or move the
  // focus.
  if (host_.Step(up ? 1 : 0)) return;
  if (HasList() && IsInEntry()) {
    host_.OnListKey(key);
  } else {
    // Plain Down moves like Tab and plain Up like Shift+Tab; Shift reverses both.
    host_.MoveFocus(up == shift);
  }
}

void CPicEdit::MoveSideways(EditKey key, bool shift) {
  if (listMode_ == ListMode::Face && IsInEntry()) {
    host_.OnListKey(key);
  } else if (shift) {
    // Extends by one position, literals included, while the anchor stays.
    SetSelection(selection_.anchor, selection_.caret + (key == EditKey::Left ? -1 : 1));
  } else {
    MoveCaret(key, false);
  }
}

void CPicEdit::MoveCaret(EditKey key, bool shift) {
  const int start = selection_.Start();
  const int end = selection_.End();
  if (key == EditKey::Home) {
    shift ? SetSelection(start, 0) : MoveTo(mask_.FirstEditable());
  } else if (key == EditKey::End) {
    shift ? SetSelection(start, mask_.Length()) : MoveTo(EndOfInput());
  } else if (key == EditKey::Left) {
    if (const int previous = PositionBefore(end); previous != kNoPosition) MoveTo(previous);
  } else {
    // MovePast comes first in the condition because it also moves the caret; `end` still names the
    // position left.
    const bool leavesEmptyPosition = MovePast(end) && IsEmptyAt(end);
    if (options_.autoAdvance && (leavesEmptyPosition || end >= mask_.Length()))
      host_.AdvanceFocus();
  }
}

void CPicEdit::Erase(EditKey key, bool saveUndo) {
  int start = selection_.Start();
  int end = selection_.End();
  if (selection_.IsEmpty() && key == EditKey::Backspace) start = PositionBefore(end);
  if (selection_.IsEmpty() && key == EditKey::Delete) {
    // Deleting at position 1 of DD/MM/YYYY gives [1, 3), which spans the slash but holds one edit
    // position. On the slash itself the range is [2, 3), with none, so nothing happens.
    const int next = mask_.NextEditable(start);
    end = next == kNoPosition ? start + 1 : next;
  }
  if (start == kNoPosition || mask_.Editable(start, end).empty()) return;

  // A selection may begin on a literal, where nothing can be typed, so the caret goes to the first
  // edit position after it.
  const int caret = selection_.IsEmpty() ? start : mask_.EditableFrom(start);
  if (saveUndo) SaveUndo();
  DeleteShift(start, end);
  ShowValue(ShowReason::Edited);
  MoveTo(caret);
}

// Changes value_ only; the caller must still call ShowValue.
void CPicEdit::DeleteSelection() {
  if (selection_.IsEmpty()) return;
  SaveUndo();
  DeleteShift(selection_.Start(), selection_.End());
}

void CPicEdit::OnChar(char typed) {
  // A procedure that runs while a character is handled may type too.
  if (readOnly_ || typing_) return;
  // Also lets Present scroll the list to the text, which it does only during typing.
  typing_ = true;
  if (!TypeChar(typed)) host_.Beep();
  typing_ = false;
  // Typing ends a run of erasing, so the next Backspace or Delete saves a new undo text.
  lastKey_ = EditKey::Other;
}

void CPicEdit::Copy() {
  std::string text;
  // Literals are left out, and a password yields only asterisks and blanks.
  for (const int position : mask_.Editable(selection_.Start(), selection_.End())) {
    text += IsEmptyAt(position) ? ' ' : options_.password ? '*' : value_[position];
  }
  host_.WriteClipboard(text);
}

void CPicEdit::Cut() {
  Copy();
  if (readOnly_ || selection_.IsEmpty()) return;
  const int start = selection_.Start();
  DeleteSelection();
  ShowValue(ShowReason::Edited);
  PlaceCaretAfterCut(start);
}

void CPicEdit::Paste() {
  if (readOnly_) return;
  const auto text = host_.ReadClipboard();
  if (!text) return;
  // Only multi-line free entry can hold line breaks; elsewhere control characters are removed
  // first.
  const bool keepsLines = IsFreeEntry() && options_.entry == TextEntry::MultiLine;
  PasteText(keepsLines ? *text : StripControlChars(*text));
  lastKey_ = EditKey::Other;
}

bool CPicEdit::Undo() {
  if (!CanUndo()) return false;
  // Swapping keeps the present value for a redo. An empty undo_ means that there is nothing to
  // undo.
  std::swap(value_, undo_);
  ShowValue(ShowReason::Edited);
  PlaceCaretAfterUndo();
  return true;
}

}  // namespace kiv
