// Typing into a text, masked or free.
#include "kiv/controls/picture_edit/pic_alpha.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

// Applies keys, typed characters and pastes to a text along one of two routes, chosen by
// IsFreeEntry. The masked route changes value_ position by position and then calls ShowValue. On
// the free route, edits end in ReplaceFreely, which changes the text as shown, checks that it fits
// and writes it back to value_ padded with fill_. The caret moves only after the new text is set,
// because selections are clipped to that text.
constexpr std::string_view kLineBreak = "\r\n";

}  // namespace

// Free typing would move literals onto edit positions.
bool CPicAlpha::IsFreeEntry() const {
  return options_.entry != TextEntry::Masked && !mask_.HasLiterals();
}

// Without an offset or selectAllOnFocus, the caret goes to the first empty edit position, or
// behind the last one when the value is full.
void CPicAlpha::PlaceCaretOnEntry() {
  const int first = mask_.FirstEditable();
  if (options_.caretOffset) {
    const int position = mask_.EditableFrom(first + *options_.caretOffset);
    MoveTo(position != kNoPosition ? position : EndOfInput());
  } else if (options_.selectAllOnFocus) {
    SelectAll();
  } else {
    int position = first;
    while (position != kNoPosition && !IsEmptyAt(position)) position = mask_.NextEditable(position);
    MoveTo(position != kNoPosition ? position : mask_.LastEditable() + 1);
  }
  if (!options_.manualEditing) SetInsertMode(true);
}

// Insert counts as a wish to edit the present value, so here it ends the clearing that the base
// would keep.
bool CPicAlpha::KeepsFirstKeyClearing(EditKey key) const {
  return key != EditKey::Insert && CPicEdit::KeepsFirstKeyClearing(key);
}

bool CPicAlpha::HandleKey(EditKey key, bool shift) {
  return IsFreeEntry() ? HandleFreeKey(key, shift) : CPicEdit::HandleKey(key, shift);
}

void CPicAlpha::Erase(EditKey key, bool saveUndo) {
  CPicEdit::Erase(key, saveUndo);
  if (GetListMode() != ListMode::None) host_.OnListKey(key);
}

bool CPicAlpha::TypeChar(char typed) {
  // A refused character leaves both the old value and the pending clearing in place.
  if (ClearsOnFirstKey() && ValidateChar(0, typed)) {
    TakeFirstKeyClearing();
    BlankValue();
  }
  // Found only now, because BlankValue moves the caret.
  const int position = TypingPosition();
  if (position == kNoPosition) return false;
  return IsFreeEntry() ? TypeFree(position, typed) : TypeMasked(position, typed);
}

bool CPicAlpha::TypeMasked(int position, char typed) {
  // A pattern judges the text as it is without the selection.
  const std::string before = value_;
  const Selection selection = GetSelection();
  if (!selection.IsEmpty()) DeleteShift(position, selection.End());
  const auto accepted = ValidateChar(position, typed);
  // A replaced selection is already gone and its gap closed, so overwriting would cost one more
  // character: X typed over BC in ABCD must give AXD, not AX.
  const bool inserts = insertMode_ || !selection.IsEmpty();
  if (!accepted || (inserts && !InsertAt(position, *accepted))) {
    // Nothing has been shown yet, so restoring value_ undoes the deletion of the selection too.
    value_ = before;
    return false;
  }
  if (!inserts) value_[position] = *accepted;
  if (!selection.IsEmpty()) SaveUndo(before);

  // Cleared just before ShowValue, so that a true afterwards stems from that call.
  completionAdjusted_ = false;
  ShowValue(ShowReason::Edited);
  if (completionAdjusted_) ++position;
  const bool atEnd = !MovePast(position);
  if (atEnd && options_.autoAdvance && GetListMode() == ListMode::None) {
    host_.AdvanceFocus();
  } else {
    CompleteFromList(Text().substr(0, position + 1));
  }
  return true;
}

void CPicAlpha::PasteText(std::string_view text) {
  const int start = GetSelection().Start();
  if (!mask_.Contains(start)) return;
  if (IsFreeEntry()) {
    PasteFreely(text);
    return;
  }
  DeleteSelection();
  SaveUndo();
  const int position = mask_.EditableFrom(start);
  Place(text, start);
  ShowValue(ShowReason::Edited);
  MoveTo(position + static_cast<int>(std::min(text.size(), value_.size())));
}

bool CPicAlpha::HandleFreeKey(EditKey key, bool shift) {
  using enum EditKey;
  const Selection selection = GetSelection();
  int start = selection.Start();
  int end = selection.End();
  switch (key) {
    case Enter:
      if (options_.entry != TextEntry::MultiLine) return CPicEdit::HandleKey(key, shift);
      if (!IsReadOnly() && !ReplaceFreely(start, end, kLineBreak)) host_.Beep();
      return true;
    case Backspace:
    case Delete:
      // A line break is two characters but goes as one, so neither key can leave half of it
      // behind.
      if (selection.IsEmpty() && key == Delete) end += CharacterLengthAt(end);
      if (selection.IsEmpty() && key == Backspace) start -= CharacterLengthBefore(start);
      if (!IsReadOnly()) ReplaceFreely(start, end, "");
      return true;
    case Tab:
    case Escape:
    case Insert: return CPicEdit::HandleKey(key, shift);
    default: return false;
  }
}

bool CPicAlpha::TypeFree(int position, char typed) {
  const auto accepted = ValidateChar(position, typed);
  if (!accepted) return false;
  int end = GetSelection().End();
  if (GetSelection().IsEmpty() && !insertMode_) end += CharacterLengthAt(end);
  if (!ReplaceFreely(position, end, {&*accepted, 1})) return false;
  if (options_.autoAdvance && mask_.NextEditable(position) == kNoPosition) host_.AdvanceFocus();
  return true;
}

void CPicAlpha::PasteFreely(std::string_view text) {
  const Selection selection = GetSelection();
  std::string accepted;
  for (const char c : text) {
    // Line breaks skip validation. Other characters that fail it are dropped without refusing the
    // rest.
    const bool breaksLine = kLineBreak.find(c) != kLineBreak.npos;
    if (const auto valid = breaksLine ? c : ValidateChar(selection.Start(), c)) accepted += *valid;
  }
  if (!ReplaceFreely(selection.Start(), selection.End(), accepted)) host_.Beep();
}

// Refuses what would push characters past the end of the picture. Trailing blanks give way.
bool CPicAlpha::ReplaceFreely(int start, int end, std::string_view text) {
  // Leaves out the fill characters behind the shown text, which would otherwise count as input.
  // Both start and end must lie within Text().
  std::string edited = value_.substr(0, Text().size());
  edited.replace(start, end - start, text);
  // With ten positions, XYZ put before seven letters and a blank makes 11 characters, but 10 once
  // trimmed, so it fits and the resize below drops the blank.
  if (Trim_Right(edited).size() > value_.size()) return false;
  SaveUndo();
  edited.resize(value_.size(), fill_);
  value_ = edited;
  SetText(DisplayText());
  MoveTo(start + static_cast<int>(std::min(text.size(), value_.size())));
  TrackChange(Text());
  host_.NotifyDependentButtons();
  return true;
}

// Gives 2 for a line break, 1 for another character and 0 at the end of the text.
int CPicAlpha::CharacterLengthAt(int position) const {
  const std::string_view rest = std::string_view(Text()).substr(position);
  return static_cast<int>(rest.starts_with(kLineBreak) ? kLineBreak.size() : !rest.empty());
}

int CPicAlpha::CharacterLengthBefore(int position) const {
  const std::string_view head = std::string_view(Text()).substr(0, position);
  return static_cast<int>(head.ends_with(kLineBreak) ? kLineBreak.size() : !head.empty());
}

}  // namespace kiv
