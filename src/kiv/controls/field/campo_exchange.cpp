// The value's way between the data item and the edit.
#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/combo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/dialogs/tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/language.h"
#include "qz/base/text.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/interpreter/fields/field_input.h"

namespace kiv {
namespace {

using field::Has;

constexpr LocalText kBadDate{"Fecha incorrecta", "Invalid date", "Data incorreto"};
constexpr LocalText kBadTime{"Hora incorrecta", "Invalid time", "Hora incorreto"};
constexpr LocalText kBadOption{
    "Opción no válida.  Descuelgue el combo box para ver opciones permitidas",
    "Not valid option.  Pull down the combo box to select one allowed",
    "Opção não válida.  Desce o combo box para ver opções permitidas"};

// A list that is enforced can still be left without a choice.
bool Is_No_Choice(std::string_view text, ValueType type) {
  // For a text type only blanks count as no choice; for other types signs, dots and zeros do too.
  // So "0.00" and "-" are no choice while "7.00" is one, and an empty text is no choice for either
  // kind, as the search then finds nothing.
  return text.find_first_not_of(Is_Text_Type(type) ? " " : "-+.0 ") == text.npos;
}

}  // namespace

FieldEntryMode CVentanaControlCampo::EntryMode() const {
  // A field that is not created yet does not ask its form and counts as display only.
  const FormMode mode = IsCreated() ? GetVentana().GetMode() : FormMode::Display;
  if (!enabled_ || (mode != FormMode::Capture && mode != FormMode::Modify)) {
    return FieldEntryMode::DisplayOnly;
  }
  // A password field uses its capture setting even when the form is in Modify.
  const bool captures = mode == FormMode::Capture || Has(Item().optionFlags, field::kPassword);
  const int shift = captures ? field::kCaptureModeShift : field::kUpdateModeShift;
  // Both settings sit in inputFlags. The shift binds tighter than the mask, so the wanted bits are
  // brought down first and then cut out.
  return static_cast<FieldEntryMode>(Item().inputFlags >> shift & field::kEntryModeMask);
}

// With mayStore false, ExchangeValue turns saves away until LoadValue has run once and set
// mayStore_ again. This keeps the edit's leftovers from overwriting an item that was never shown.
void CVentanaControlCampo::ResetLoadState(bool mayStore) {
  loadedOnce_ = false;
  mayStore_ = mayStore;
}

// True means stop: the value was refused, the field is gone, or a phase procedure returned true.
// LeaveField answers it by holding the focus, StepValue by giving up the step.
bool CVentanaControlCampo::Exchange(kiv::Exchange direction) {
  const Ventana& form = GetVentana();
  const bool saves = direction == kiv::Exchange::Save;
  const bool isOwnEvent = form.IsEventTracking() && form.GetLastEventControl() == Id();
  // A last key of 0 means that a procedure, not the user, is moving things. The store is then put
  // off, and storePending_ makes the next load leave the edit's text alone, unless the field is
  // display only. The control that had the last event is exempt.
  if (saves && GetLastKey() == 0 && !isOwnEvent) {
    storePending_ = true;
    return false;
  }
  if (!ExchangeValue(direction, true).Accepted() || !IsAlive()) return true;

  const FieldEntryMode mode = EntryMode();
  if (mode != FieldEntryMode::Capture && mode != FieldEntryMode::Update) return false;
  return Run_Phase_Procedures(GetDefinition(),
                              mode == FieldEntryMode::Capture ? Phase::Capture : Phase::Update,
                              saves ? PhasePart::After : PhasePart::Before);
}

ExchangeResult CVentanaControlCampo::ExchangeValue(kiv::Exchange direction,
                                                   bool keepLeadingBlanks) {
  const bool saves = direction == kiv::Exchange::Save;
  // Procedures that run during a store or load can come back to this field. While busy_ is set
  // such a nested call returns an empty result and touches nothing.
  if (busy_ || hidden_ || !edit_ || !IsAlive()) return {};
  if (saves && (!mayStore_ || !IsEditable())) return {};

  busy_ = true;
  ExchangeResult result;
  if (saves) {
    result = StoreValue();
  } else {
    LoadValue(keepLeadingBlanks);
  }
  busy_ = false;
  // The field may have ended during the exchange, so it is asked again before the edit is read.
  if (IsAlive()) NoteText();
  return result;
}

// Decides between showing the item, clearing the edit and keeping what stands there, then sets the
// baseline that StoreValue compares with. The mode, text and selection are taken first because the
// later steps change them.
void CVentanaControlCampo::LoadValue(bool keepLeadingBlanks) {
  const FieldEntryMode mode = EntryMode();
  const std::string shownBefore = edit_->Text();
  const Selection selection = edit_->GetSelection();
  const bool wasEditable = !edit_->IsReadOnly();
  ApplyEnabledState();
  // Equal values mean that the state flipped: the edit was editable and is now read only, or the
  // reverse.
  if (wasEditable == edit_->IsReadOnly()) RefreshLook();

  // A timed redisplay must not take away what the user is typing.
  const bool isBeingTyped = HasFocus() && Timer_Nesting() > 0;
  // A fresh entry is one in Capture with nothing loaded or stored yet and no store waiting.
  const bool isFresh = mode == FieldEntryMode::Capture && !loadedOnce_ && !storePending_;
  if (isFresh) edit_->SetInsertMode(true);
  if (mode == FieldEntryMode::DisplayOnly) {
    ShowText(Get_Text(GetDefinition()).text);
  } else if (isFresh && (Item().checkFlags & field::kInitialValueMask) == 0) {
    if (!isBeingTyped) edit_->ResetValue();
    if (!isBeingTyped && combo_) combo_->ClearSelection();
  } else if (mode != FieldEntryMode::EntryWithoutLoading && !storePending_ &&
             !(isBeingTyped && loadedOnce_)) {
    loadedOnce_ = true;
    // A password counts as loaded, but its text is not put into the edit.
    if (!Has(Item().optionFlags, field::kPassword)) {
      // displayedText_ keeps the leading blanks even when the edit loses them, since StoreValue
      // compares it with the item's full text.
      displayedText_ = Get_Text(GetDefinition()).text;
      ShowText(std::string(keepLeadingBlanks ? displayedText_ : Trim_Left(displayedText_)));
    }
  }
  // What is still waiting to be stored must not pass for what was loaded.
  const bool keepsTyping = isBeingTyped && mode != FieldEntryMode::DisplayOnly && mayStore_ &&
                           edit_->Text() == shownBefore;
  // The exchange comes first so that storePending_ is cleared in either case. If loadedText_ were
  // renewed while a store waits, the next save would take the typed text for unchanged and skip
  // it.
  if (!std::exchange(storePending_, false) && !keepsTyping) loadedText_ = edit_->GetText();
  mayStore_ = true;

  if (!edit_->IsFocused()) return;
  // The same text keeps the user's caret; a new text is entered afresh, as the old selection may
  // not fit it.
  if (edit_->Text() == shownBefore) return edit_->SetSelection(selection.anchor, selection.caret);
  edit_->OnFocusIn();
}

void CVentanaControlCampo::ShowText(std::string text) {
  // Lists are searched by the value's text, which padding from the item would keep from matching.
  if (combo_ || SpinShowsDisplayTexts()) {
    text = Has_Numeric_Class(dataItem_.type) ? Squeeze_Blanks(text, true) : std::string(Trim(text));
  }
  if (combo_) {
    combo_->ShowStoredText(text);
  } else if (SpinShowsDisplayTexts()) {
    // The edit shows the entry's display text, or the value itself if the list lacks it. The
    // caption below keeps the value in both cases.
    const ListItem* entry = SpinValues().FindItem(text, ListMatch::Value);
    edit_->InsertText(entry ? entry->DisplayText() : text);
  } else {
    edit_->InsertText(text);
  }
  // Must precede the new caption, because FlashChange compares the text with the old one.
  FlashChange(text);
  caption_ = std::move(text);
}

ExchangeResult CVentanaControlCampo::StoreValue() {
  // Stores can nest when a procedure sets off another one, so the outer anchor is kept and put
  // back at the end.
  const WindowHandle outerAnchor = Set_Tip_Anchor(Handle());
  const std::string text = edit_->GetText();
  // Two things must hold: the edit still has the loaded text, and the item still reads as it was
  // displayed. If a procedure changed the item meanwhile, the edit's text is stored again. A combo
  // is never taken for unchanged here.
  const bool unchanged =
      !combo_ && text == loadedText_ && Get_Text(GetDefinition()).text == displayedText_;
  // When the form is saved, even a value that nobody touched must pass its checks.
  const bool checks = !unchanged || GetLastKey() == kEventOk;
  // An unchanged value is passed on as check only; without the OK key it is not looked at at all.
  const ExchangeResult result = checks ? StoreText(text, unchanged) : ExchangeResult{};

  // Lets Exchange store this field even while the last key is 0, as the last event is now its own.
  if (GetVentana().IsEventTracking()) GetVentana().SetLastEventControl(Id());
  if (IsAlive()) ReportError(result.error);
  Set_Tip_Anchor(outerAnchor);
  loadedOnce_ = true;
  return result;
}

ExchangeResult CVentanaControlCampo::StoreText(std::string text, bool checkOnly) {
  // An enforced list refuses an unlisted text before Store_Input sees it. A blank or zero text is
  // let through as it stands, so that the checks on the item decide about it.
  if (combo_ && combo_->IsEnforced()) {
    const std::optional<std::string> listed = combo_->TextToStore();
    if (!listed && !Is_No_Choice(text, edit_->Options().type)) return {RuntimeError::NotInList};
    text = listed.value_or(text);
  } else if (SpinShowsDisplayTexts()) {
    // The user sees display texts, but the item takes values. A text that matches no entry goes on
    // unchanged.
    if (const ListItem* entry = SpinValues().FindItem(text, ListMatch::Display))
      text = entry->value;
  }

  // The larger one wins: a field 10 wide on an item of length 20 stores with 20.
  const size_t width = std::max<size_t>(Field_Width(GetDefinition()), dataItem_.length);
  // While the last key is 0, a procedure that moves the focus makes no other field store.
  Ventana& form = GetVentana();
  const KeyCode lastKey = form.GetLastKey();
  form.SetLastKey(0);
  const StoreOutcome outcome =
      Store_Input(GetDefinition(), text, width,
                  {.skipChecks = std::exchange(stepped_, false), .checkOnly = checkOnly});
  form.SetLastKey(lastKey);

  // The item is read back, so the edit shows what the item now holds rather than what was typed.
  if ((outcome.done || outcome.leave) && IsAlive()) ShowText(Get_Text(GetDefinition()).text);
  return {outcome.error, outcome.refused};
}

void CVentanaControlCampo::ReportError(RuntimeError error) {
  switch (error) {
    case RuntimeError::InvalidDate: return Show_Tip_At(Localized(kBadDate), Handle());
    case RuntimeError::InvalidTime: return Show_Tip_At(Localized(kBadTime), Handle());
    case RuntimeError::NotInList: return Show_Tip_At(Localized(kBadOption), Handle());
    // Only the three cases above get a tip beside the field; other codes go the general way.
    default: Raise_Runtime_Error(error);
  }
}

ExchangeResult CVentanaControlCampo::StoreCellText(std::string_view text) {
  // The load comes first because it permits storing and sets the baseline against which the new
  // text counts as a change.
  ExchangeValue(kiv::Exchange::Load);
  if (!edit_->EnterText(text)) return {.refused = true};
  return ExchangeValue(kiv::Exchange::Save);
}

void CVentanaControlCampo::NoteText() {
  RefreshIncomplete();
  // Dependent buttons are told only when the text differs from the last one noted.
  if (edit_->SetLastText(edit_->GetText())) NotifyDependentButtons();
}

// Keeps the user in a field whose value was refused. The last key of 0 puts off stores by other
// fields, and the pending focus keeps them from vetting as they lose it. The move itself is
// posted, so it happens after the focus change now under way.
void CVentanaControlCampo::HoldFocus() {
  Ventana& form = GetVentana();
  form.SetLastKey(0);
  form.SetFocusPending(Id());
  Post_Message(form.Handle(), VWM_FOCUS_CONTROL, Handle_Number(Handle()));
}

// The form's own way in. Unlike Exchange it does not put a save off when the last key is 0, and it
// runs the display procedures instead of those for capture and update.
bool CVentanaControlCampo::DataExchange(kiv::Exchange direction) {
  if (direction == kiv::Exchange::Save) {
    const bool accepted = ExchangeValue(direction).Accepted();
    if (!accepted && IsAlive()) HoldFocus();
    return accepted;
  }
  Run_Phase_Procedures(GetDefinition(), Phase::Display, PhasePart::Before);
  ExchangeValue(direction);
  Run_Phase_Procedures(GetDefinition(), Phase::Display, PhasePart::After);
  return true;
}

void CVentanaControlCampo::Redisplay(int) {
  if (window_ == nullptr || !IsAlive()) return;
  Ventana& form = GetVentana();
  // A redisplay goes by the item, so a store that was put off is dropped.
  storePending_ = false;
  Run_Phase_Procedures(GetDefinition(), Phase::Display, PhasePart::Before);
  ReevaluateVisibility();
  ReadDefinition();
  const bool wasEditable = IsEditable();
  EvaluateEnabled();
  // A field that no longer takes input must not get the focus back, nor keep it.
  if (!IsEditable() && form.GetFocusPending() == Id()) form.SetFocusPending(0);
  if (wasEditable && !IsEditable() && HasFocus()) form.FocusPrevious(GetDefinition());

  // The load may already notify the buttons through NoteText. The count shows whether it did, so
  // that a changed state leads to one update and not two.
  const int buttonUpdates = form.GetDependentButtons().UpdateCount();
  ExchangeValue(kiv::Exchange::Load);
  if (!IsAlive()) return;
  RefreshLook();
  FollowWithEffects();
  UpdateToolTip();
  if (wasEditable != IsEditable() && buttonUpdates == form.GetDependentButtons().UpdateCount()) {
    NotifyDependentButtons();
  }
}

bool CVentanaControlCampo::IsIncomplete(bool& changed) {
  const bool takesInput = mayStore_ && !hidden_ && IsEditable();
  // changed is only set, not cleared, so a caller can pass one flag through several fields.
  if (takesInput && edit_->IsModified()) changed = true;
  const bool isRequired = Item().inputFlags & (field::kRequired | field::kMustFillWidth);
  const bool incomplete = takesInput && isRequired && LacksRequiredValue();
  // The window is repainted only when the state flips.
  if (std::exchange(incomplete_, incomplete) != incomplete) window_->update();
  return incomplete;
}

// A combo with a real choice counts as filled without further checks. An empty edit stands for
// what the list's blank entry stores, and lacks a value if there is no such entry. The rest, such
// as "0.00" in an amount's combo, must pass Validate_Input.
bool CVentanaControlCampo::LacksRequiredValue() {
  std::optional<std::string> text = edit_->GetText();
  // An amount's edit shows its zero while nothing is chosen, and is checked as without a list.
  if (combo_ && text->empty()) {
    text = combo_->EmptyChoice();
  } else if (combo_ && !Is_No_Choice(*text, edit_->Options().type)) {
    return false;
  }
  return !text || Failed(Validate_Input(GetDefinition(), *text, Field_Width(GetDefinition())));
}

}  // namespace kiv
