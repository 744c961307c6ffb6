/*
 * Keeps the value, the shown text, the selection and the change tracking in step. value_ has one
 * character per mask position, and fill_ marks the empty ones. Loading blanks value_, lets the
 * subclass fill it through Load and then calls ShowValue, which ends in Present; that sets the
 * text, tracks the change and feeds the list's filter. Code that alters the mask or fill_ also
 * drops undo_, since Undo swaps it into value_ unchecked.
 */
#include "kiv/controls/picture_edit/pic_edit.h"

#include <utility>

#include "platform/code_page.h"
#include "qz/base/oem_text.h"
#include "qz/base/text.h"

namespace kiv {

// The mask must be compiled first, because ClearValue builds the blank value from it.
void CPicEdit::SetPicture(std::string_view picture) {
  mask_ = CompilePicture(picture, false);
  undo_.clear();
  ClearValue();
  ShowValue(ShowReason::Loaded);
  PlaceCaretAtStart();
}

void CPicEdit::Widen(int width) {
  if (width <= options_.width) return;
  options_.width = width;
  mask_ = CompilePicture(DefaultPicture(), true);
  value_.resize(mask_.Length(), fill_);
  undo_.clear();
}

void CPicEdit::SetFillChar(char fill) {
  if (fill == 0) return;
  // Empty positions are rewritten while fill_ still has the old character, by which IsEmptyAt
  // knows them.
  for (const int position : mask_.Editable(0, mask_.Length())) {
    if (IsEmptyAt(position)) value_[position] = fill;
  }
  fill_ = fill;
  undo_.clear();
  ShowValue(ShowReason::Edited);
}

void CPicEdit::InsertText(std::string_view text) {
  loaded_ = true;
  ClearValue();
  if (ShowsNothing(text)) {
    // Tracks the full text although the box stays empty, so that hiding a blank value does not
    // itself count as a change.
    TrackChange(FullText());
    SetText({});
    return;
  }
  Load(AsAnsi(text));
  ShowValue(ShowReason::Loaded);
  PlaceCaretAtStart();
}

std::string CPicEdit::AsAnsi(std::string_view text) const {
  return options_.oemText ? Oem_To_Ansi_If_Needed(text) : std::string(text);
}

bool CPicEdit::EnterText(std::string_view text) {
  InsertText(text);
  return true;
}

void CPicEdit::ResetValue() {
  loaded_ = true;
  ClearValue();
  if (ShowsNothing({})) {
    TrackChange(FullText());
    SetText({});
  } else {
    ShowValue(ShowReason::Loaded);
  }
}

void CPicEdit::BlankValue() {
  ClearValue();
  ShowValue(ShowReason::Edited);
  PlaceCaretAtStart();
}

std::string CPicEdit::FullText() const {
  std::string text = value_;
  // Visits edit positions only, so a literal that equals fill_ is kept.
  for (const int position : mask_.Editable(0, mask_.Length())) {
    if (IsEmptyAt(position)) text[position] = ' ';
  }
  return text;
}

std::string CPicEdit::GetFullText(bool trim) const {
  std::string text = FullText();
  if (trim) text.resize(Trim_Right(text).size());
  return options_.oemText ? Ansi_To_Oem(text) : text;
}

std::string CPicEdit::FormatText(std::string_view text, bool trim) const {
  if (IsBlankValue(text)) return {};
  const auto copy = Clone();
  // The copy must not turn its result back into OEM. The input is still converted below, by this
  // object's own option.
  copy->options_.oemText = false;
  copy->ClearValue();
  copy->Load(AsAnsi(text));
  return copy->GetFullText(trim);
}

bool CPicEdit::IsBlankValue(std::string_view text) const {
  return options_.blankShowsEmpty && text.find_first_not_of(blankSet_) == text.npos;
}

bool CPicEdit::SetLastText(std::string_view text) {
  // The exchange returns the old text by value, while the right side refers to the member, which
  // by then holds the new one.
  return std::exchange(lastSetText_, std::string(text)) != lastSetText_;
}

void CPicEdit::SetSelection(int anchor, int caret) {
  const int length = static_cast<int>(text_.size());
  selection_ = {std::clamp(anchor, 0, length), std::clamp(caret, 0, length)};
  host_.EditChanged();
}

void CPicEdit::SetText(std::string text) {
  text_ = std::move(text);
  SetSelection(selection_.anchor, selection_.caret);
}

void CPicEdit::SetInsertMode(bool insert) {
  insertMode_ = insert;
  modeChanged_ = true;
  host_.SetCaretBlinkTime(insert ? kInsertBlinkTime : kOverwriteBlinkTime);
  host_.EditChanged();
}

void CPicEdit::TrackChange(std::string_view display) {
  if (!loaded_ || !host_.TracksChanges()) return;
  // The first text tracked becomes the reference. Trailing blanks do not count as a difference.
  if (!referenceText_) referenceText_ = Trim_Right(display);
  modified_ = Trim_Right(display) != *referenceText_;
  if (std::exchange(lastShownText_, std::string(display)) != lastShownText_) {
    host_.NotifyDependentButtons();
  }
}

void CPicEdit::Present(std::string display, std::string_view typed, ShowReason reason) {
  // Copied because a view into text_ would dangle once SetText replaces that string.
  const std::string filter(typed);
  SetText(display);
  TrackChange(display);
  host_.FilterList(filter, reason);
  if (typing_ && HasList()) host_.ScrollListToText(display);
}

bool CPicEdit::ListCompletes() const {
  return listMode_ == ListMode::Completing || listMode_ == ListMode::AlwaysOpen;
}

bool CPicEdit::CompleteFromList(std::string typed) {
  if (!focused_ || !ListCompletes() || typed.empty() || !host_.CompleteFromList(typed))
    return false;
  // The part that the list added is selected, so the next character typed replaces it.
  SetSelection(PositionAfterTyped(static_cast<int>(typed.size())), mask_.Length());
  return true;
}

// Gaps before the last character count as input: with _ as fill, A_B__ gives 3. IsEmptyAt is false
// outside the mask, which ends the walk when every position is empty.
int CPicEdit::EndOfInput() const {
  int last = mask_.LastEditable();
  while (IsEmptyAt(last)) last = mask_.PrevEditable(last);
  return last == kNoPosition ? mask_.FirstEditable() : last + 1;
}

// A selection of literals alone offers no place: in DD/MM/YYYY, selecting the first slash is [2,
// 3), and the next edit position, 3, is already outside.
int CPicEdit::TypingPosition() const {
  const int position = mask_.EditableFrom(selection_.Start());
  return selection_.IsEmpty() || position < selection_.End() ? position : kNoPosition;
}

bool CPicEdit::MovePast(int position) {
  const int next = mask_.NextEditable(position);
  // With no edit position left, the caret goes just behind `position`, or stays on it if that is a
  // literal.
  MoveTo(next != kNoPosition ? next : position + mask_.IsEditable(position));
  return next != kNoPosition;
}

bool CPicEdit::InsertChar(const std::vector<int>& positions, char c) {
  if (positions.empty() || !IsEmptyAt(positions.back())) return false;
  // Each swap stores the carried character and picks up the one it displaces: X into AB_ gives
  // XAB, and the final fill character is discarded.
  for (const int position : positions) std::swap(c, value_[position]);
  return true;
}

std::string CPicEdit::EditedText(int start, int end) const {
  std::string text;
  for (const int position : mask_.Editable(start, end)) {
    text += IsEmptyAt(position) ? ' ' : value_[position];
  }
  return text;
}

}  // namespace kiv
