// The drop-down, the list's keys, and the completion of what is typed.
#include <QMouseEvent>
#include <QWindow>

#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/combo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/controls/list/list_box.h"
#include "kiv/dialogs/tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/language.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

using field::Has;

// The page step is one row less than the rows counted as a page, so one row of the old page stays
// in view. PageDown from row 0 goes to row 29, not 30.
constexpr int kPageRows = 30;
constexpr int kPageStep = kPageRows - 1;
constexpr int kDropWidthPadding = 4;

constexpr LocalText kTypeSomething{"Ingrese al menos un caracter para ver las opciones.",
                                   "Enter at least one character to see the options."};

}  // namespace

// --- The drop-down

bool Our_CCombo::IsDropped() const { return DropsDown() && list_->isVisible(); }

// The typed text is kept before the refill, so that Escape can bring it back; in search mode it
// was kept when the focus came or the list last closed. Filling runs program code, which may end
// the field, so that is asked before anything else is touched. The entry is looked up only
// afterwards, among the new entries.
void Our_CCombo::OpenDropDown() {
  if (!DropsDown() || IsDropped() || field_.GetVentana().GetFocusPending() != 0) return;
  if (!IsSearchMode()) typedText_ = Edit().GetText();
  if (!RefillForDropDown() || !field_.IsAlive()) return;
  Mark(EntryInEdit());
  ShowDropDown();
}

// False when there is nothing to offer yet.
bool Our_CCombo::RefillForDropDown() {
  // With "Madrid" in the edit and "rid" selected, the selection starts at 3 and only "Mad" filters
  // the list. A selection from the very start cuts nothing off, and the whole text is used.
  const Selection selection = Edit().GetSelection();
  std::string typed = Edit().GetText();
  if (ShowsAllWhenEmpty() && typed.empty()) {
    Fill({}, Reach::Everything);
  } else if (ListFollowsText()) {
    FillList();
  } else if (Filters()) {
    // What is selected was added by the list.
    if (selection.Start() > 0) typed = typed.substr(0, selection.Start());
    if (NeedsTypedText() && typed.empty()) {
      Show_Tip_At(Localized(kTypeSomething), field_.Handle());
      return false;
    }
    // A list that suggests is read again only if it may not fit the text: for an empty text when
    // it is not marked as filtered, otherwise when the caret stands behind some text with nothing
    // selected. A filtering list that does not suggest is read each time.
    const bool outdated = typed.empty() ? !filtered_ : selection.IsEmpty() && selection.Start() > 0;
    if (!Suggests() || outdated) FillList(typed);
  }
  return true;
}

// Typing in search mode calls this while the list is already open, so it must bear being repeated.
// A width given in the definition replaces the one the list wants, but the pop-up is at least as
// wide as the field's box.
void Our_CCombo::ShowDropDown() {
  FieldWindow& window = *field_.window_;
  Ventana& form = field_.GetVentana();
  int width = list_->WantedWidth();
  if (const auto given = static_cast<EncodedCoord>(field_.GetDefinition().attr.dropWidth)) {
    width = form.CodeToPixels(Axis::X, given) + Ventana::GetFrameMargin() + kScrollBarSize +
            kDropWidthPadding;
  }
  const Rect box = Rect::At(From_QPoint(window.mapToGlobal(QPoint())), field_.editSize_);
  list_->PopUp(box, std::max(width, box.Width()), MostRows());
  // Qt keeps an object once among the filters of another, so showing the list twice still needs
  // only the one removal in CloseDropDown.
  if (QWindow* surface = form.windowHandle()) surface->installEventFilter(this);
  window.update();
}

// Harmless when nothing is open, so callers need not ask first. In search mode the text that
// Escape brings back is replaced here by what the edit now holds.
void Our_CCombo::CloseDropDown() {
  if (!IsDropped()) return;
  list_->hide();
  if (QWindow* surface = field_.GetVentana().windowHandle()) surface->removeEventFilter(this);
  Mark(selected_);
  if (IsSearchMode()) typedText_ = Edit().GetText();
  field_.window_->update();
}

// The pop-up grabs nothing, so it watches its form for a move or a click elsewhere.
bool Our_CCombo::eventFilter(QObject*, QEvent* event) {
  // A press within the field's own window does not close the list here; the window deals with its
  // own clicks.
  if (event->type() == QEvent::MouseButtonPress) {
    const QPoint onScreen = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    if (!field_.window_->rect().contains(field_.window_->mapFromGlobal(onScreen))) CloseDropDown();
  }
  if (event->type() == QEvent::Move) CloseDropDown();
  // The event goes on to the form in any case, so the click that closes the list also does its
  // usual work.
  return false;
}

// A row beyond the entries, or a field that cannot be edited, only closes the list. Otherwise the
// entry goes into the edit first and is saved from there, and the focus moves on only after the
// value was accepted.
void Our_CCombo::Choose(int row) {
  // Holds on to this set of entries, so that the chosen one stays valid even if the list is filled
  // again on the way.
  const ListValuesPtr pinned = values_;
  if (row >= pinned->Count() || !field_.IsEditable()) return CloseDropDown();
  Select(pinned->AtRow(row));
  CloseDropDown();
  Edit().SelectAll();
  const bool accepted = field_.ExchangeValue(Exchange::Save).Accepted();
  if (!field_.IsAlive() || !accepted) return;
  if (Edit().Options().autoAdvance) field_.AdvanceFocus();
  ReturnFocus();
}

// The message is posted, so the focus moves after the current event is done. Nothing is sent if
// the field has lost the focus by then.
void Our_CCombo::ReturnFocus() {
  if (Is_Alive(focusTarget_) && field_.HasFocus()) Post_Message(focusTarget_, WM_SETFOCUS);
}

// Only a window of the same form is remembered. When the focus comes from another form, the
// earlier target stays.
void Our_CCombo::OnFocusIn(WindowHandle previous) {
  filledSinceFocus_ = false;
  if (IsSearchMode()) typedText_ = Edit().GetText();
  const bool remembers = DropsDown() && Has(Item().optionFlags, field::kReturnsFocus);
  if (remembers && Ventana_Of(previous) == &field_.GetVentana()) focusTarget_ = previous;
}

// --- Keys

void Our_CCombo::OnListKey(EditKey key) {
  switch (key) {
    case EditKey::Backspace:
    case EditKey::Delete:
      // Without the mark, the next drop-down reads the entries again once the edit is empty.
      if (Suggests() && (values_->Count() == 1 || Edit().Text().empty())) filtered_ = false;
      return;
    case EditKey::Tab: return CloseDropDown();
    case EditKey::Enter: return OnEnter();
    case EditKey::Escape: return OnEscape();
    case EditKey::Up:
    case EditKey::Down:
      // In an empty edit the arrow key opens the list and then takes its step as well.
      if (Edit().GetText().empty()) OpenDropDown();
      return Navigate(key == EditKey::Up ? -1 : 1);
    case EditKey::Left: return Navigate(-1);
    case EditKey::Right: return Navigate(1);
    case EditKey::PageUp: return Navigate(-kPageStep);
    case EditKey::PageDown: return Navigate(kPageStep);
    default: return;
  }
}

void Our_CCombo::OnEnter() {
  if (!IsDropped()) return field_.AcceptEntry();
  const QModelIndex marked = list_->currentIndex();
  marked.isValid() ? Choose(marked.row()) : CloseDropDown();
}

void Our_CCombo::OnEscape() {
  if (!IsDropped()) return field_.CancelEntry();
  // Closing overwrites the kept text in search mode, so it is copied first and put back below.
  const std::string typed = typedText_;
  CloseDropDown();
  Edit().InsertText(typed);
  typedText_ = typed;
  Mark(EntryInEdit());
  Edit().SelectAll();
  ReturnFocus();
}

// Moves the choice by a number of rows and stops at the first and last entry. The refill comes
// first, since it can change the entries or end the field; the current entry is looked up only
// after it.
void Our_CCombo::Navigate(int step) {
  const bool suggestsNothing =
      Suggests() && !IsDropped() && values_->MatchListPrefix(Edit().Text()) == 0;
  if (ListFollowsText() || suggestsNothing) FillList();
  if (values_->IsEmpty() || !field_.IsAlive()) return;

  const int top = list_->isVisible() ? list_->TopRow() : 0;
  const ListItem* current = selected_ ? selected_ : values_->FindEditText(EditText());
  int row = top;
  if (current) {
    // If the current entry was scrolled out of view, the step starts afresh at the top row shown.
    // Of 100 rows with row 40 on top and row 5 chosen, Down goes to row 40, not 6. Lists of up to
    // 30 rows count as wholly in view.
    const bool outOfSight = IsDropped() && values_->Count() > kPageRows &&
                            (current->row < top || current->row >= top + kPageRows);
    if (!outOfSight) row = std::clamp(current->row + step, 0, values_->Count() - 1);
  }
  Select(values_->AtRow(row));
  Edit().SelectAll();
}

// --- Typing

void Our_CCombo::OnFilterChanged(std::string_view typed) {
  if (!IsSearchMode() || Edit().GetListMode() == ListMode::Face) return;
  if (FillList(typed) > 0 && DropsDown() && field_.HasFocus()) ShowDropDown();
}

void Our_CCombo::ScrollListToText(std::string_view text) {
  if (!list_->isVisible() || Edit().GetListMode() == ListMode::Face) return;
  if (const ListItem* entry = values_->FindRowByPrefix(text)) list_->ScrollToTop(entry->row);
}

// A suggesting list is narrowed only while the whole typed text matches. If 3 characters of "Mad"
// match, it is filled for "Mad"; if 2 match, it stays as it is; if none does, it is read without a
// filter.
void Our_CCombo::RefillForTyping(const std::string& typed) {
  if (ListFollowsText()) {
    FillList(IsSearchMode() ? ToProgram(typed) : "");
  } else if (Suggests()) {
    const size_t matched = values_->MatchListPrefix(typed);
    if (matched == 0) FillList();
    if (matched == typed.size()) FillList(ToProgram(typed));
  } else if (Filters()) {
    FillList(ToProgram(typed));
  }
}

// Answers whether an entry fits the typed text and has been chosen. The list is brought up to date
// before the search, and a field that ended meanwhile counts as no match.
bool Our_CCombo::CompleteFromList(std::string_view given) {
  const std::string typed =
      Edit().Options().squeezeBlanks ? Squeeze_Blanks(given) : std::string(given);
  RefillForTyping(typed);
  if (!field_.IsAlive()) return false;
  if (IsSearchMode() && DropsDown() && !values_->IsEmpty() && !IsDropped()) ShowDropDown();

  const ListItem* entry = values_->FindListEntry(typed);
  if (entry == nullptr) {
    Mark(nullptr);
    return false;
  }
  // Measured before the entry goes into the edit. With the entry "Lima", typing "Lima" is whole
  // and may advance the focus, while "Lim" is only completed.
  const bool isWhole = values_->EditText(*entry).size() == typed.size();
  Select(*entry);
  if (isWhole && Edit().Options().autoAdvance) {
    CloseDropDown();
    field_.AdvanceFocus();
  }
  return true;
}

// Tells whether a blank was left out before the last character: "AB" is not listed but "A B" is.
// The text needs at least one character, as the blank goes in at its length less one.
bool Our_CCombo::HasBlankBeforeLast(std::string_view typed) const {
  if (values_->FindListEntry(typed)) return false;
  return values_->FindListEntry(std::string(typed).insert(typed.size() - 1, " ")) != nullptr;
}

}  // namespace kiv
