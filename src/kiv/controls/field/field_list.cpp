/*
 * Turns the entries that a program produced into the values of a combo or a spin. The item's flags
 * become a set of rules, entries without a needed display text are dropped, and a combo's texts
 * are converted. Blank rows go last, judged by the converted text. The order matters, as the later
 * steps read the display text without asking whether it is there.
 */
#include "kiv/controls/field/field_list.h"

#include "kiv/controls/field/field_flags.h"
#include "qz/base/oem_text.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

using field::Has;

// Needs a display text whenever the rules go by display, which the caller ensures by dropping the
// other entries first.
void Convert_For_Combo(ListItem& entry, const ObjectItem& item, const ListRules& rules, bool oem) {
  if (oem) entry.value = Oem_To_Ansi_If_Needed(entry.value);
  if (oem && entry.storedValue) entry.storedValue = Oem_To_Ansi_If_Needed(*entry.storedValue);
  if (rules.byDisplay && Has(item.displayFlags, field::kOemListText)) {
    entry.displayText = Oem_To_Ansi_If_Needed(*entry.displayText);
  }
  // Only the text that the row shows loses its extra blanks; the other one stays as produced.
  std::string& shown = rules.byDisplay ? *entry.displayText : entry.value;
  if (rules.matchesAsNumbers) shown = Squeeze_Blanks(shown);
}

}  // namespace

bool Has_Numeric_Picture(const EditOptions& edit) {
  // Relies on the order of ValueType: each type up to NumericText counts as a number, so a new one
  // placed before it would too.
  return edit.type <= ValueType::NumericText || edit.type == ValueType::Date ||
         edit.type == ValueType::Time;
}

ListValuesPtr Make_List_Values(std::vector<ListItem> produced, const ObjectItem& item,
                               const EditOptions& edit, ListUse use) {
  const bool forCombo = use == ListUse::Combo;
  // A spin has no rows, so it goes by the values even when the flag is set.
  const ListRules rules{.byDisplay = forCombo && Has(item.displayFlags, field::kListShowsDisplay),
                        .editShowsDisplay = Has(item.displayFlags, field::kEditShowsDisplay),
                        .ordersAsNumbers = Has_Numeric_Picture(edit),
                        // A spin compares with the edit's text, whose decimals the picture decides.
                        .matchesAsNumbers = forCombo ? Has(item.listFlags, field::kNumericList)
                                                     : edit.type <= ValueType::NumericText,
                        .keepsOrder = Has(item.displayFlags, field::kKeepsListOrder),
                        .readsMarkup = forCombo};

  if (item.displayFlags & (field::kListShowsDisplay | field::kEditShowsDisplay)) {
    std::erase_if(produced, [](const ListItem& entry) { return !entry.displayText; });
  }
  if (forCombo) {
    for (ListItem& entry : produced) Convert_For_Combo(entry, item, rules, edit.oemText);
  }
  if (forCombo && Has(item.optionFlags, field::kSkipsBlankValues)) {
    std::erase_if(produced, [&](const ListItem& entry) {
      return Trim(rules.byDisplay ? *entry.displayText : entry.value).empty();
    });
  }
  return std::make_shared<ListValues>(std::move(produced), rules);
}

}  // namespace kiv
