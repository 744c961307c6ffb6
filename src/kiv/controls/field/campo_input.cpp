// The focus coming and going, and what the picture edit asks of its field.
#include <QClipboard>
#include <QGuiApplication>

#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/combo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/qt_conversions.h"
#include "platform/code_page.h"
#include "qz/base/message_box.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/operands.h"

namespace kiv {
namespace {

// The blink time that was in force when a field took the focus, given back as it leaves.
std::optional<std::chrono::milliseconds> blinkTimeBeforeEntry;

}  // namespace

// Only the field that holds the blink time gives it back, and only once; a second call does
// nothing.
void CVentanaControlCampo::GiveBackCaretBlinkTime() {
  if (!std::exchange(holdsBlinkTime_, false)) return;
  if (blinkTimeBeforeEntry) Set_Caret_Blink_Time(*std::exchange(blinkTimeBeforeEntry, {}));
}

using field::Has;

// Loads the field and readies its edit as the focus arrives. entered_ is set before anything else,
// so a nested call ends at once and LeaveField can tell that there is something to leave.
void CVentanaControlCampo::EnterField(WindowHandle previous) {
  if (std::exchange(entered_, true)) return;
  blinkTimeBeforeEntry = Caret_Blink_Time();
  holdsBlinkTime_ = true;
  Ventana& form = GetVentana();
  edit_->SetFocused(true);
  // The focus comes back to what was being typed.
  const bool returns = form.GetFocusPending() == Id();
  // Taken before the focus handling below can move the caret.
  const Selection selection = edit_->GetSelection();
  if (returns) {
    form.SetFocusPending(0);
  } else {
    // Only a true arrival loads. On a return the refused or interrupted text must survive for the
    // user to correct it.
    Exchange(kiv::Exchange::Load);
  }
  // A procedure run by the load may close the form or send the focus on, in which case LeaveField
  // has already cleared entered_.
  if (!IsAlive() || !entered_) return;
  OnFocusIn();
  if (!IsAlive() || !entered_) return;
  if (combo_) combo_->OnFocusIn(previous);
  // The old selection is restored only if the focus had left the form altogether. After a refused
  // value the edit is entered in the usual way.
  if (std::exchange(interrupted_, false) && returns) {
    edit_->SetSelection(selection.anchor, selection.caret);
  } else {
    edit_->OnFocusIn();
  }
  RefreshLook();
  window_->ShowEdit();
}

// Stores the value as the focus goes and takes the focus back if that fails.
void CVentanaControlCampo::LeaveField(WindowHandle next) {
  if (!std::exchange(entered_, false)) return;
  GiveBackCaretBlinkTime();
  Ventana& form = GetVentana();
  if (combo_) combo_->CloseDropDown();
  // No store when the form is ending, when a field is already waiting for the focus, or when this
  // one is hidden or takes no input.
  const bool vets =
      !form.IsEnding() && form.GetFocusPending() == 0 && !window_->isHidden() && IsEditable();
  // Going to a window outside the form does not end the entry. Nothing is stored, and the pending
  // focus makes EnterField go on where the user stopped.
  interrupted_ = vets && !Is_Within(next, form.Handle());
  if (interrupted_) {
    // Exchange returns true when the value was refused or a procedure asked to stay.
    form.SetFocusPending(Id());
  } else if (vets && Exchange(kiv::Exchange::Save) && IsAlive()) {
    HoldFocus();
  }
  // A procedure may have closed the form, or brought the focus back.
  if (!IsAlive() || entered_) return;

  edit_->SetFocused(false);
  // The edit is told whether the focus is due back here.
  edit_->NormalizeValue(form.GetFocusPending() == Id());
  window_->ShowEdit();
  OnFocusOut();
}

void CVentanaControlCampo::EditChanged() {
  if (window_) window_->ShowEdit();
}

void CVentanaControlCampo::Beep() { Warning_Beep(); }

// Only the field that has the focus has a caret.
void CVentanaControlCampo::SetCaretBlinkTime(std::chrono::milliseconds time) {
  if (holdsBlinkTime_ && window_ && window_->IsAlive()) Set_Caret_Blink_Time(time);
}

std::optional<std::string> CVentanaControlCampo::ReadClipboard() {
  QString pasted = QGuiApplication::clipboard()->text(pastesSelection_ ? QClipboard::Selection
                                                                       : QClipboard::Clipboard);
  // Existing pairs are reduced first, so that "a\r\nb" does not gain a second return while "a\nb"
  // becomes "a\r\nb".
  pasted.replace("\r\n", "\n").replace("\n", "\r\n");
  std::string text;
  for (const char32_t codePoint : pasted.toUcs4()) {
    // Characters that have no counterpart are left out. If none remains, the caller gets no text
    // at all.
    if (const std::optional<char> known = From_Typed_Code_Point(codePoint)) text += *known;
  }
  return text.empty() ? std::nullopt : std::optional(text);
}

void CVentanaControlCampo::WriteClipboard(std::string_view text) {
  // An empty text leaves the clipboard's present content in place.
  if (!text.empty()) QGuiApplication::clipboard()->setText(To_QString(text).replace("\r\n", "\n"));
}

// Changes matter only to the buttons that wait for them.
bool CVentanaControlCampo::TracksChanges() { return GetVentana().GetDependentButtons().Any(); }

void CVentanaControlCampo::NotifyDependentButtons() {
  if (role_ == FieldRole::Form && IsAlive()) GetVentana().UpdateDependentButtons(*this);
}

bool CVentanaControlCampo::Step(int direction) {
  if (spin_) StepValue(direction);
  // Tells whether the field has a spin, not whether the value changed, so the key counts as used
  // even when the step fails.
  return spin_ != nullptr;
}

void CVentanaControlCampo::MoveFocus(bool forward) {
  if (!IsAlive()) return;
  forward ? GetVentana().FocusNext(GetDefinition()) : GetVentana().FocusPrevious(GetDefinition());
}

// Runs the procedures around a forward move. A true result from the first ones cancels the move.
void CVentanaControlCampo::AdvanceFocus() {
  const ObjectDef& item = GetDefinition();
  if (Run_Phase_Procedures(item, kPhaseFocusForward, PhasePart::Before) || !IsAlive()) return;
  // A combo that returns the focus stays where it is and goes straight to the closing procedures.
  if (!combo_ || !Has(Item().optionFlags, field::kReturnsFocus)) {
    const MessageTarget* next = Next_Tab_Stop(GetParentWindow(), window_);
    // Wrapping is judged by handle order and must be settled before the focus moves. If this
    // handle is 7 and the next stop has 3, the move goes round, and the closing procedures are
    // left out.
    const bool wrapsAround = next == nullptr || next->Handle() <= Handle();
    GetVentana().MoveFocus(Direction::Forward);
    if (wrapsAround || !IsAlive()) return;
  }
  Run_Phase_Procedures(item, kPhaseFocusForward, PhasePart::After);
}

void CVentanaControlCampo::AcceptEntry() {
  // The button is pressed only if the value was accepted; otherwise the entry stays open.
  if (ExchangeValue(kiv::Exchange::Save).Accepted()) {
    Post_Message(GetVentana().Handle(), VWM_PRESS_BUTTON);
  }
}

void CVentanaControlCampo::CancelEntry() {
  Post_Message(GetVentana().Handle(), WM_COMMAND, kCommandCancel);
}

void CVentanaControlCampo::FilterList(std::string_view typed, ShowReason reason) {
  const ObjectAttr& attr = GetDefinition().attr;
  // A text that was loaded rather than typed does not alter the filter variable.
  if (reason == ShowReason::Loaded || !Has(attr.lookFlags, field::kHasTypeFilter)) return;
  const CodeRef variable = attr.typeFilter;
  CodeCursor source(variable);
  const Evaluated<std::string> present = Eval_Operand_Text(source);
  // An equal text is not assigned again, which also spares the list a refresh.
  if (!present || present.value == typed) return;
  // A new cursor starts at the operand's beginning, since the first one was used up by the
  // evaluation.
  CodeCursor target(variable);
  Assign_Operand(target, Text_Value(typed));
  if (combo_) combo_->OnFilterChanged(typed);
}

// This and the three calls below go straight to combo_, so they may be made only on a field that
// has a list.
void CVentanaControlCampo::OnListKey(EditKey key) { combo_->OnListKey(key); }

void CVentanaControlCampo::ScrollListToText(std::string_view text) {
  combo_->ScrollListToText(text);
}

bool CVentanaControlCampo::CompleteFromList(std::string_view typed) {
  return combo_->CompleteFromList(typed);
}

bool CVentanaControlCampo::ListHasBlankBeforeLast(std::string_view typed) {
  return combo_->HasBlankBeforeLast(typed);
}

}  // namespace kiv
