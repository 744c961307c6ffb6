/*
 * Edits a picture whose positions are grouped by code letter, so that inserting and deleting shift
 * characters within one group only. A typed character enters at TypeChar: separator keys go to
 * TypeSeparator, others pass ValidateChar and BeforeTyping and are then inserted over RestOfGroup
 * or written in place, after which the value is shown and the caret moves on. Subclasses steer
 * this by overriding ValidateChar, BeforeTyping and IsPassedOver.
 */
#include "kiv/controls/picture_edit/pic_groups.h"

#include "qz/base/text.h"

namespace kiv {

std::optional<char> CPicGroups::ValidateChar(int position, char c) const {
  if (!mask_.IsEditable(position) || !Is_Digit(c)) return std::nullopt;
  return c;
}

std::string CPicGroups::Group(char code) const {
  const std::vector<int> positions = mask_.WithCode(code);
  return positions.empty() ? "" : EditedText(positions.front(), positions.back() + 1);
}

void CPicGroups::SetGroup(char code, std::string_view text) {
  // Text shorter than the group leaves the remaining positions as they were, and text beyond the
  // group is dropped.
  for (const int position : mask_.WithCode(code)) {
    if (text.empty()) break;
    value_[position] = ValidateChar(position, text.front()).value_or(fill_);
    text.remove_prefix(1);
  }
}

std::string CPicGroups::Two_Digits(std::string_view text) {
  text = Trim(text);
  // The condition serves as a count of 1 or 0, so "7" gets one zero in front while "" and "12" get
  // none.
  return std::string(text.size() == 1 && Is_Digit(text.front()), '0').append(text);
}

std::vector<int> CPicGroups::RestOfGroup(int position) const {
  std::vector<int> positions = mask_.WithCode(mask_.CodeAt(position));
  std::erase_if(positions, [&](int member) { return member < position; });
  return positions;
}

// The run ends at the next position that is not editable, whatever the codes are, so two groups
// with no literal between them are checked as one.
bool CPicGroups::IsFullFrom(int position) const {
  while (mask_.IsEditable(position) && !IsEmptyAt(position)) ++position;
  return !mask_.IsEditable(position);
}

void CPicGroups::ShowValue(ShowReason reason) {
  // Without a blank in the value, find gives npos and substr takes the whole of it.
  Present(value_, std::string_view(value_).substr(0, value_.find(' ')), reason);
}

void CPicGroups::DeleteShift(int start, int end) {
  // From the right, so that each removal finds its character still in place.
  for (int removed = mask_.PrevEditable(end); removed != kNoPosition && removed >= start;
       removed = mask_.PrevEditable(removed)) {
    const std::vector<int> positions = RestOfGroup(removed);
    // The blank enters at the group's right end and moves each character one place left, until the
    // removed one drops out in `following`. Deleting the '1' of "12" gives "2 ".
    char following = fill_;
    for (auto position = positions.rbegin(); position != positions.rend(); ++position) {
      std::swap(following, value_[*position]);
    }
  }
}

void CPicGroups::PlaceCaretOnEntry() {
  const int position = mask_.EditableFrom(mask_.FirstEditable() + options_.caretOffset.value_or(0));
  if (position != kNoPosition) MoveTo(position);
}

int CPicGroups::PositionBefore(int position) const {
  const int previous = mask_.PrevEditable(position);
  return IsPassedOver(previous) ? mask_.PrevEditable(previous) : previous;
}

// Backspace over a selection takes the position before it too, as it does without one.
void CPicGroups::Erase(EditKey key, bool saveUndo) {
  const Selection selection = GetSelection();
  if (key == EditKey::Backspace && !selection.IsEmpty() && selection.Start() > 0) {
    const int before = PositionBefore(selection.Start());
    SetSelection(selection.End(), before != kNoPosition ? before : selection.Start() - 1);
  }
  // With the selection ending at 0 there is nothing in front to take, so Backspace acts as Delete.
  CPicEdit::Erase(GetSelection().End() == 0 ? EditKey::Delete : key, saveUndo);
  if (!options_.manualEditing) SetInsertMode(true);
}

void CPicGroups::MoveCaret(EditKey key, bool shift) {
  CPicEdit::MoveCaret(key, shift);
  const int caret = GetSelection().caret;
  if (key == EditKey::Right && IsPassedOver(caret)) MovePast(caret);
  if (key != EditKey::End && !options_.manualEditing) SetInsertMode(false);
}

// The first separator after a group that was just completed only confirms the jump made already.
void CPicGroups::TypeSeparator(int position, char separator) {
  // In HH:II, typing "12" already carries the caret past the colon. A ':' typed then only stays
  // there, and a second ':' leaves the minutes as well.
  const bool behindSeparator = mask_.IsLiteral(position - 1) && value_[position - 1] == separator;
  if (behindSeparator && !separatorConsumed_) {
    MoveTo(position);
  } else {
    MovePast(RestOfGroup(position).back());
  }
  separatorConsumed_ = true;
}

bool CPicGroups::TypeChar(char typed) {
  // Only a character that position 0 accepts wipes the old value; after a refused one the clearing
  // is still pending.
  if (ClearsOnFirstKey() && ValidateChar(0, typed)) {
    TakeFirstKeyClearing();
    BlankValue();
  }
  const int position = TypingPosition();
  if (position == kNoPosition) return false;
  if (separatorKeys_.find(typed) != separatorKeys_.npos) {
    TypeSeparator(position, typed);
    return true;
  }
  const auto accepted = ValidateChar(position, typed);
  if (!accepted) return false;

  DeleteSelection();
  BeforeTyping(position, *accepted);
  // A full run has no room to insert into, so typing goes over to replacing characters.
  if (IsFullFrom(position)) SetInsertMode(false);
  const bool placed = !insertMode_ || InsertChar(RestOfGroup(position), *accepted);
  if (!insertMode_) value_[position] = *accepted;
  // This comes before the failure return because the selection may be gone from the value even
  // when the character found no place.
  ShowValue(ShowReason::Edited);
  if (!placed) return false;

  separatorConsumed_ = false;
  const bool atEnd = !MovePast(IsPassedOver(position + 1) ? position + 1 : position);
  if (atEnd && options_.autoAdvance) host_.AdvanceFocus();
  return true;
}

// The text is taken in the picture's order, up to the first character that does not fit.
void CPicGroups::PasteText(std::string_view text) {
  const int start = mask_.EditableFrom(GetSelection().Start());
  if (start == kNoPosition) return;
  DeleteSelection();
  SaveUndo();
  int position = start;
  for (const char c : text) {
    const auto accepted = ValidateChar(position, c);
    if (!accepted) break;
    BeforeTyping(position, *accepted);
    InsertChar(RestOfGroup(position), *accepted);
    position = mask_.NextEditable(position);
    if (position == kNoPosition) break;
  }
  ShowValue(ShowReason::Edited);
  MoveTo(start);
}

}  // namespace kiv
