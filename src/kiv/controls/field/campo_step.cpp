// Stepping a field's value with its spin or the arrow keys.
#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_list.h"
#include "kiv/forms/ventana.h"
#include "qz/interpreter/fields/field_checks.h"

namespace kiv {
namespace {

using field::Has;

// Any key but 0 lets a store happen at once.
class KeyPressed {
 public:
  // Exchange puts off saves while the last key is 0. This sets it to 1 for a scope, and the
  // destructor restores the real key on every way out.
  explicit KeyPressed(Ventana& form) : form_(form), lastKey_(form.GetLastKey()) {
    form_.SetLastKey(1);
  }
  ~KeyPressed() { form_.SetLastKey(lastKey_); }

 private:
  Ventana& form_;
  KeyCode lastKey_;
};

}  // namespace

bool CVentanaControlCampo::SpinShowsDisplayTexts() const {
  return spin_ && !combo_ && Has(Item().displayFlags, field::kListShowsDisplay);
}

const ListValues& CVentanaControlCampo::SpinValues() {
  static const ListValues kNone;
  // The list is produced once and kept until spinValues_ is cleared. A failed attempt returns the
  // empty list without keeping it, so the next call tries again.
  if (spinValues_) return *spinValues_;
  std::optional<ProducedList> produced =
      Produce_List(Item().options, {.uniqueValues = Has(Item().stepFlags, field::kUniqueValues)});
  if (!produced) return kNone;
  // The position points into the former list and must not outlive it.
  spinPosition_ = nullptr;
  spinValues_ =
      Make_List_Values(std::move(produced->entries), Item(), edit_->Options(), ListUse::Spin);
  return *spinValues_;
}

// Finds the entry that the text stands for and moves on from it. With an empty list the text comes
// back unchanged.
std::string CVentanaControlCampo::StepListValue(std::string_view text, int direction) {
  const ListValues& values = SpinValues();
  if (values.IsEmpty()) return std::string(text);
  const bool byDisplay = Has(Item().displayFlags, field::kListShowsDisplay);
  const auto shown = [&](const ListItem& entry) {
    return byDisplay ? entry.DisplayText() : entry.value;
  };
  // Among entries that read alike, only the last step knows which one this is.
  const ListItem* current =
      spinPosition_ && shown(*spinPosition_) == text ? spinPosition_ : nullptr;
  // Display texts are tried before values, so a typed value still finds its entry when no display
  // text matches.
  if (current == nullptr && byDisplay) current = values.FindItem(text, ListMatch::Display);
  if (current == nullptr) current = values.FindItem(text, ListMatch::Value);
  spinPosition_ = &values.Step(current, direction > 0);
  return shown(*spinPosition_);
}

// A key procedure gets the first say; otherwise the value moves through its list or by its numeric
// step.
bool CVentanaControlCampo::StepValue(int direction) {
  if (spin_ == nullptr || !IsEditable()) return false;
  if (!Item().keys.empty()) {
    // Typed text is stored first so that the procedure sees the current value. A refusal ends the
    // step.
    if (edit_->GetText() != loadedText_) {
      const KeyPressed pressed(GetVentana());
      if (Exchange(kiv::Exchange::Save)) return false;
    }
    // A result of 0 or more means that the event was handled. What it did to the item is loaded
    // and passed through a save, and the built-in step below is skipped.
    if (FireEvent(direction > 0 ? field::kEventStepUp : field::kEventStepDown) >= 0) {
      loadedOnce_ = true;
      if (IsAlive()) Exchange(kiv::Exchange::Load);
      if (IsAlive()) Exchange(kiv::Exchange::Save);
      return true;
    }
  }

  std::string text = edit_->GetText();
  // Options go before ranges and numbers, so a numeric field with a list steps through its
  // entries.
  if (Has(Item().checkFlags, field::kChecksOptions)) {
    text = StepListValue(text, direction);
  } else if (Has(Item().checkFlags, field::kChecksRanges) || Has_Numeric_Class(dataItem_.type)) {
    text = Spin_Field_Step(text, direction, GetDefinition());
  } else {
    // Nothing to step by, so the text stays.
    return true;
  }
  if (!IsAlive() || !edit_->EnterText(text)) return true;
  if (edit_->IsFocused()) edit_->OnFocusIn();
  const KeyPressed pressed(GetVentana());
  // Tells StoreText to skip the checks for this value.
  stepped_ = true;
  Exchange(kiv::Exchange::Save);
  // Cleared here as well, because a save that is turned away early does not reach StoreText, and
  // the flag would then spare the next typed value its checks.
  stepped_ = false;
  return true;
}

}  // namespace kiv
