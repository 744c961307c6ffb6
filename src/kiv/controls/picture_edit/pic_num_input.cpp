// Typing into a number.
#include "kiv/controls/picture_edit/pic_num.h"
#include "qz/base/text.h"

namespace kiv {

void CPicNum::PlaceCaretOnEntry() {
  const bool updating = host_.GetEntryMode() == FieldEntryMode::Update;
  MoveTo(updating ? FirstFilled() : layout_.Point());
  digitsTyped_ = 0;
  // With a caret offset, a blank value counts as not navigated and keeps the caret set above,
  // since it has no digits to stand among.
  navigated_ = options_.caretOffset ? !IsBlankValue(GetText(true)) : options_.selectAllOnFocus;
  if (navigated_ && options_.caretOffset) {
    // The offset counts from the right.
    const int position = mask_.NextEditable(mask_.LastEditable() - *options_.caretOffset);
    MoveTo(position == kNoPosition ? mask_.LastEditable() + 1 : std::max(position, FirstFilled()));
  } else if (navigated_) {
    SetSelection(FirstFilled(), mask_.Length());
  }

  if (!options_.manualEditing || updating) SetInsertMode(!options_.manualEditing);
  // Outside the step's closing zeros the value is kept and overwritten, so that the digits typed
  // do not disturb those zeros.
  if (zeroTail_ > 0 && !IsInZeroTail(GetSelection().Start())) {
    zeroTailReached_ = false;
    KeepValueOnFirstKey();
    SetInsertMode(false);
  }
}

bool CPicNum::KeepsFirstKeyClearing(EditKey key) const {
  return key == EditKey::PageUp || key == EditKey::PageDown || CPicEdit::KeepsFirstKeyClearing(key);
}

bool CPicNum::HandleKey(EditKey key, bool shift) {
  if (key == EditKey::Other) return false;
  // The decimals are always typed over.
  if (key == EditKey::Insert && GetSelection().Start() > layout_.Point()) return true;
  // Home counts as a fresh start: digits typed after it can again be cut off by a point, as in
  // TypePoint.
  navigated_ = key != EditKey::Home;
  if (key == EditKey::Home) digitsTyped_ = 0;
  return CPicEdit::HandleKey(key, shift);
}

// The caret stays among the characters; it does not wander over empty positions.
void CPicNum::MoveCaret(EditKey key, bool shift) {
  const int from = GetSelection().End();
  if (key == EditKey::Home || key == EditKey::End) {
    const int target = key == EditKey::Home ? FirstFilled() : EndOfInput();
    SetSelection(shift ? GetSelection().Start() : target, target);
  } else if (key == EditKey::Left) {
    const int previous = mask_.PrevEditable(from);
    if (previous != kNoPosition && !IsEmptyAt(previous)) {
      MoveTo(previous);
    } else {
      SnapCaret(previous);
    }
  } else if (IsEmptyAt(from) || from >= mask_.Length()) {
    if (from < mask_.Length()) SnapCaret(from);
    if (options_.autoAdvance) host_.AdvanceFocus();
  } else {
    MovePast(from);
  }
}

// The integer digits close up from the left and the decimals from the right: towards the point.
void CPicNum::Erase(EditKey key, bool saveUndo) {
  int start = GetSelection().Start();
  int end = GetSelection().End();
  const bool selected = start != end;
  if (!selected && key == EditKey::Backspace) start = mask_.PrevEditable(end);
  if (!selected && key == EditKey::Delete) {
    const int next = mask_.NextEditable(start);
    // At the last position there is no next one, so the range ends right behind the character.
    end = next == kNoPosition ? start + 1 : next;
  }
  if (start == kNoPosition || start >= mask_.Length()) return;

  if (saveUndo) SaveUndo();
  DeleteShift(start, end);
  ShowValue(ShowReason::Edited);
  // Integer digits close up to the right, so the caret follows them. Deleting the '2' of "1234"
  // gives " 134" with the caret at 2, still before the '3'. In the decimals the rest moves left,
  // and the caret can stay where it is.
  if (!selected && key == EditKey::Delete && start < layout_.FirstDecimal()) {
    MoveTo(end);
  } else {
    MoveTo(start < layout_.Point() ? std::min(end, layout_.Point()) : start);
  }
}

void CPicNum::ClearForFirstKey() {
  // The pending clearing is taken even when the value overflows. Stars are cleared too, because
  // they hold no digits that could be edited.
  if (!TakeFirstKeyClearing() && !IsOverflowing()) return;
  ClearValue();
  SetText(FullText());
  MoveTo(FirstFilled());
}

// Gives the position where typing goes on.
int CPicNum::RemoveSelection() {
  const Selection selection = GetSelection();
  if (selection.IsEmpty()) return selection.caret;
  DeleteSelection();
  const bool noIntegerDigits = FirstFilled() >= layout_.Point();
  // The range is copied before the deletion, and its end is where the remaining integer digits now
  // begin: removing 1 to 3 from "1234" gives "  14" with typing going on at 3. When no integer
  // digits are left, a selection starting at the point itself also counts as the integer side, so
  // that the next digit goes in front of the point.
  if (selection.Start() < layout_.Point() + noIntegerDigits) {
    return std::min(selection.End(), layout_.Point());
  }
  return std::max(selection.Start(), layout_.FirstDecimal());
}

bool CPicNum::TypeChar(char typed) {
  if (!GetSelection().IsEmpty()) navigated_ = true;
  if (typed == '.') return TypePoint();
  if (Is_Sign_Char(typed) && TakesSign()) return TypeSign(typed);
  return Is_Digit(typed) && TypeDigit(typed);
}

bool CPicNum::TypePoint() {
  const bool hasDecimals = !layout_.DecimalPositions().empty();
  const int start = GetSelection().Start();
  // After "12" is typed over "345" the caret stands before the '5', and a point drops that digit
  // to leave 12. The exchange marks the caret as navigated, so a second point cuts nothing.
  if (!std::exchange(navigated_, true) && digitsTyped_ > 0 && start < layout_.Point()) {
    SetSelection(start, layout_.Point());
  } else if (hasDecimals) {
    ClearForFirstKey();
  } else {
    return false;
  }
  RemoveSelection();
  ShowValue(ShowReason::Edited);
  MoveTo(hasDecimals ? layout_.FirstDecimal() : layout_.Point());
  return true;
}

bool CPicNum::TypeSign(char sign) {
  ClearForFirstKey();
  const int caret = RemoveSelection();
  EditedNumber number = Number();
  number.sign = sign;
  // A sign without room leaves the number unchanged, but the display is still refreshed because a
  // selection may have been removed.
  const bool fits = SetNumber(number);
  ShowValue(ShowReason::Edited);
  // Never in front of the sign, where no digit can go.
  const int first = FirstFilled();
  const bool leads = first < layout_.Point() && Is_Sign_Char(value_[first]);
  MoveTo(leads ? std::max(caret, first + 1) : caret);
  return fits;
}

bool CPicNum::TypeDigit(char digit) {
  ClearForFirstKey();
  const bool replacesSelection = !GetSelection().IsEmpty();
  const int position = RemoveSelection();
  // Digits at the point, or in place of a selection, are inserted even in overwrite mode.
  // Otherwise the mode decides for the integer part, and decimals are overwritten.
  const bool inserts = replacesSelection || position == layout_.Point() ||
                       (position < layout_.Point() && insertMode_);
  const int caret = inserts ? InsertDigit(position, digit) : OverwriteDigit(position, digit);
  ShowValue(ShowReason::Edited);
  MoveTo(caret == kNoPosition ? position : caret);
  if (caret == kNoPosition) return false;

  ++digitsTyped_;
  // When overwriting arrives at the step's closing zeros, inserting takes over once, so that
  // further digits push the number left instead of replacing those zeros.
  if (!inserts && zeroTail_ > 0 && !zeroTailReached_ && IsInZeroTail(caret)) {
    zeroTailReached_ = true;
    SetInsertMode(true);
  }
  // Without decimals the caret rests at the right end from the first digit on, so its position
  // alone does not show that the field is finished; the digits must also reach position 0.
  const bool full = !layout_.DecimalPositions().empty() || FirstFilled() == 0;
  if (options_.autoAdvance && caret >= mask_.Length() && full && GetListMode() == ListMode::None) {
    host_.AdvanceFocus();
  } else {
    CompleteFromList(std::string(Trim(EditedText(0, caret))));
  }
  return true;
}

int CPicNum::InsertDigit(int position, char digit) {
  EditedNumber number = Number();
  if (position > layout_.Point()) {
    // Only a replaced selection brings an insertion into the decimals. A zero opens the place, and
    // OverwriteDigit then fills it and finds the next caret position.
    const size_t index = DigitsBefore(layout_.DecimalPositions(), position);
    number.decimals.insert(index, 1, '0');
    SetNumber(number);
    return OverwriteDigit(position, digit);
  }

  const std::vector<int>& positions = layout_.IntegerPositions();
  const size_t before = DigitsBefore(positions, position);
  const size_t after = number.integer.size() - before;
  // The zeros that '0' codes show are only padding, and make way for digits.
  const size_t zeros = std::min(number.integer.find_first_not_of('0'), before);
  const bool dropsPadding = zeros > 0 && number.integer.size() - zeros < layout_.PaddedDigits();
  number.integer.insert(before, 1, digit);
  // With three padded digits, typing 5 at the end of "007" first gives "0075" and then "075", so
  // the padding does not use up room.
  if (dropsPadding) number.integer.erase(0, 1);
  if (!SetNumber(number)) return kNoPosition;
  // The integer part is aligned at the point, so digits behind the caret keep their positions
  // while those before it move left. The caret is therefore counted from the right: a 9 put into
  // "123" before the '3' leaves it in front of that '3'.
  return after == 0 ? layout_.Point() : positions[positions.size() - after];
}

int CPicNum::OverwriteDigit(int position, char digit) {
  const bool inDecimals = position > layout_.Point();
  const auto& positions = inDecimals ? layout_.DecimalPositions() : layout_.IntegerPositions();
  EditedNumber number = Number();
  std::string& digits = inDecimals ? number.decimals : number.integer;
  const size_t index = DigitsBefore(positions, position);
  // At the end of the digits there is nothing to replace and the digit is appended, which is why
  // the size is checked next.
  digits.replace(index, 1, 1, digit);
  if (digits.size() > positions.size() || !SetNumber(number)) return kNoPosition;

  // Decimals fill from the left, but integer digits stand at the right: with 5 positions and 3
  // digits, index 0 is the third position.
  const int written = positions[inDecimals ? index : positions.size() - digits.size() + index];
  const int next = mask_.NextEditable(written);
  return next != kNoPosition ? next : inDecimals ? written + 1 : layout_.Point();
}

// The text's integer digits go in at the caret, and its decimals in front of the old ones.
void CPicNum::PasteText(std::string_view text) {
  const std::string before = value_;
  const Selection selection = GetSelection();
  // This changes value_ before the paste is known to fit, so a refusal has to restore `before`.
  DeleteShift(selection.Start(), selection.End());

  const EditedNumber pasted = EditedNumber::ParseGiven(text);
  EditedNumber number = Number();
  if (pasted.sign != 0) number.sign = pasted.sign;
  if (selection.Start() > layout_.Point()) {
    // Behind the point there is no second point to honour, so both parts go in as decimals: "2.5"
    // inserts the digits 25.
    number.decimals.insert(DigitsBefore(layout_.DecimalPositions(), selection.Start()),
                           pasted.integer + pasted.decimals);
  } else {
    number.integer.insert(DigitsBefore(layout_.IntegerPositions(), selection.End()),
                          pasted.integer);
    number.decimals.insert(0, pasted.decimals);
  }
  // The sign is checked before FitNumber, which would drop it and report success.
  if (EditedNumber::HasForeignSeparators(text) || LosesSign(number) || !FitNumber(number)) {
    value_ = before;
    host_.Beep();
    return;
  }
  // The undo step is saved from the old text and only after success, so a refused paste adds none.
  SaveUndo(before);
  ShowValue(ShowReason::Edited);
  PlaceCaretAt(selection.End());
}

}  // namespace kiv
