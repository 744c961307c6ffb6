/*
 * Joins a field's picture edit to its list and translates between what the item stores and what
 * the edit shows. Loading goes through ShowStoredText, which looks up the stored text and selects
 * its entry; storing goes through TextToStore, which finds the entry for the edit's text and
 * returns what that entry stores. Both call on Fill when the list is missing or out of step, and
 * TakeValues then swaps the new entries in. selected_ points into the list held by values_, so the
 * two must change together.
 */
#include "kiv/controls/field/combo.h"

#include "kiv/controls/field/campo.h"
#include "kiv/controls/field/field_flags.h"
#include "kiv/controls/field/field_list.h"
#include "kiv/controls/field/field_window.h"
#include "kiv/controls/list/list_box.h"
#include "kiv/forms/ventana.h"
#include "kiv/look/named_font.h"
#include "platform/code_page.h"
#include "qz/base/oem_text.h"
#include "qz/base/text.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

using field::Has;

constexpr int kUsualMostRows = 30;
constexpr size_t kMostHeaderLines = 5;

ListMode Mode_Of(const ObjectItem& item) {
  // Tested first, so a list without typing stays one even if it is also marked as open.
  if (Has(item.modeFlags, field::kListWithoutTyping)) return ListMode::Face;
  return Has(item.modeFlags, field::kListAlwaysOpen) ? ListMode::AlwaysOpen : ListMode::Completing;
}

// A large font in the edit would make the list too long.
const QFont& List_Font(const NamedFont& own) {
  const NamedFont& usual = *Get_Style_Font({}, {});
  const auto breadth = [](const NamedFont& font) { return font.digitWidth + font.letterWidth; };
  // Breadth is the digit width plus the letter width. With 7 + 8 = 15 against a usual 6 + 7 = 13
  // the usual font is taken; an equal or narrower font is kept.
  return breadth(own) <= breadth(usual) ? own.font : usual.font;
}

std::vector<std::string> Header_Lines(const ProducedList& produced) {
  // Header lines appear only when records were skipped and a header came with the list.
  if (!produced.header || !produced.skippedRecords) return {};
  std::vector<std::string> lines;
  for (const std::string_view line : Split_Text(produced.header->DisplayText(), '\n')) {
    // Lines beyond the fifth are dropped.
    if (lines.size() < kMostHeaderLines) lines.emplace_back(Trim_Line_Ends(line));
  }
  return lines;
}

}  // namespace

// The field's window and font must exist by now, as the list is built on them. values_ starts as
// an empty list, so it can be asked before the first fill.
Our_CCombo::Our_CCombo(CVentanaControlCampo& field)
    : field_(field),
      list_(new Our_CListBox(field.window_,
                             DropsDown() ? Our_CListBox::Place::PopUp : Our_CListBox::Place::Inline,
                             [this](int row) { Choose(row); })),
      values_(std::make_shared<ListValues>()) {
  list_->setFont(List_Font(*field.font_));
  list_->SetRowBackground([&field] { return field.GetVentana().ListBackColour(); });
  list_->SetRightAligned(Has(Item().listFlags, field::kNumericList));
  Edit().SetListMode(Mode_Of(Item()));
}

const ObjectItem& Our_CCombo::Item() const { return field_.Item(); }
CPicEdit& Our_CCombo::Edit() const { return field_.GetEdit(); }

bool Our_CCombo::DropsDown() const { return Mode_Of(Item()) != ListMode::AlwaysOpen; }
bool Our_CCombo::IsSearchMode() const { return Has(Item().displayFlags, field::kSearchMode); }
bool Our_CCombo::Filters() const { return Has(Item().listFlags, field::kListFilters); }
bool Our_CCombo::AcceptsFreeText() const { return Has(Item().listFlags, field::kFreeText); }
bool Our_CCombo::NeedsTypedText() const { return Has(Item().displayFlags, field::kNeedsTypedText); }

// In search mode one particular minTypedCharacters is a marker and not a number of characters.
bool Our_CCombo::ShowsAllWhenEmpty() const {
  return IsSearchMode() && Item().minTypedCharacters == field::kShowsAllWhenEmpty;
}

bool Our_CCombo::IsEnforced() const {
  return !AcceptsFreeText() && !Has(Item().optionFlags, field::kListNotEnforced);
}

int Our_CCombo::MostRows() const {
  // Zero stands for no setting and gives 30 rows.
  return Item().maxVisibleRows != 0 ? Item().maxVisibleRows : kUsualMostRows;
}

bool Our_CCombo::ShowsImages() const {
  return values_->Rules().editShowsDisplay && list_->ImageSize();
}

bool Our_CCombo::ShowsImagesOnly() const {
  // A single entry whose image goes without text is enough to make this true.
  return ShowsImages() && std::ranges::any_of(values_->Entries(), [](const ListItem& entry) {
           return entry.image && entry.image->withoutText;
         });
}

bool Our_CCombo::ListFollowsText() const {
  // A list that is not loaded has to be filled in any case. After that it follows the text only if
  // so flagged, and only until the first fill since the focus came.
  return !loaded_ || (Has(Item().displayFlags, field::kListFollowsText) && !filledSinceFocus_);
}

// The list side works in ANSI while the edit may hold OEM text. ToAnsi and ToProgram convert at
// that border and copy the text as it is for fields without OEM text.
std::string Our_CCombo::ToAnsi(std::string_view text) const {
  return Edit().Options().oemText ? Oem_To_Ansi_If_Needed(text) : std::string(text);
}

std::string Our_CCombo::ToProgram(std::string_view text) const {
  return Edit().Options().oemText ? Ansi_To_Oem(text) : std::string(text);
}

std::string Our_CCombo::EditText() const {
  return Edit().Options().oemText ? Oem_To_Ansi(Edit().GetText()) : Edit().GetText();
}

int Our_CCombo::FillList(std::string_view typed) { return Fill(typed, Reach::Search); }

// Has the entries produced and puts them in place, returning their number. Search goes by the
// typed text and may skip records; Everything does not skip them.
int Our_CCombo::Fill(std::string_view typed, Reach reach) {
  const bool searches = reach == Reach::Search;
  filledSinceFocus_ = true;
  // Producing the list can run procedures that ask for it again, and filling_ stops that
  // recursion. The present entries also stay when a filtering list needs typed text and there is
  // none.
  if (filling_ || (searches && Filters() && NeedsTypedText() && typed.empty())) {
    loaded_ = true;
    return values_->Count();
  }
  const size_t tooFew = ShowsAllWhenEmpty() ? 0 : Item().minTypedCharacters;
  const ListRequest request{.filter = Filters() ? std::optional(std::string(typed)) : std::nullopt,
                            .skipsRecords = searches && IsSearchMode() && typed.size() <= tooFew,
                            .uniqueValues = Has(Item().stepFlags, field::kUniqueValues),
                            .takesHeader = true};
  filling_ = true;
  std::optional<ProducedList> produced = Produce_List(Item().options, request);
  filling_ = false;
  // A failed fill leaves loaded_ false, so the next use tries again.
  loaded_ = produced.has_value();
  // The field may have ended while the entries were produced; nothing of it is touched then.
  if (!produced || !field_.IsAlive()) return 0;

  hasStoredValues_ = produced->hasStoredValues;
  filtered_ = Suggests() && !produced->entries.empty();
  TakeValues(
      Make_List_Values(std::move(produced->entries), Item(), Edit().Options(), ListUse::Combo),
      Header_Lines(*produced));
  return values_->Count();
}

void Our_CCombo::TakeValues(ListValuesPtr values, std::vector<std::string> headerLines) {
  // The choice is looked up in the new list while the old one, which selected_ points into, still
  // exists.
  const ListItem* kept = selected_ ? values->FindAgain(*selected_) : nullptr;
  // A choice that shows as it was, and stores what it did, shows what the list says of it now.
  const bool showsChoice =
      kept && EntryInEdit() == selected_ && kept->StoredText() == selected_->StoredText();
  // Must be read before values_ is replaced, for the same reason.
  const std::string shownBefore = showsChoice ? values_->EditText(*selected_) : std::string();
  values_ = std::move(values);
  list_->SetValues(values_, std::move(headerLines));
  // Moves selected_ over to the new list, or clears it if the entry is gone.
  Mark(kept);
  if (ShowsImages()) Edit().SetListMode(ListMode::Face);
  field_.FitToList();
  // The edit is rewritten only if the entry's wording changed, so that an ordinary refill does not
  // disturb the text.
  if (showsChoice && values_->EditText(*kept) != shownBefore) Select(*kept);
  // An open list is shown again to suit its new content.
  if (IsDropped()) ShowDropDown();
}

void Our_CCombo::ReloadImages() {
  // Passing the same values again makes the list and the field lay themselves out anew.
  if (list_->ImageSize()) TakeValues(values_, {});
}

void Our_CCombo::Mark(const ListItem* entry) {
  selected_ = entry;
  // The list box is kept in step with selected_; without an entry no row is marked.
  list_->SelectRow(entry ? std::optional(entry->row) : std::nullopt);
}

void Our_CCombo::Select(const ListItem& entry) {
  // Inserting text may lead to a refill that replaces values_. This copy keeps the list, and with
  // it the entry, alive until the end.
  const ListValuesPtr pinned = values_;
  Mark(&entry);
  Edit().InsertText(ToProgram(values_->EditText(entry)));
}

// Of entries that read alike, the one that was chosen.
const ListItem* Our_CCombo::EntryInEdit() const {
  // Without a choice the text alone decides.
  if (selected_ == nullptr) return values_->FindEditText(EditText());
  const std::string chosen = ToProgram(values_->EditText(*selected_));
  // The picture may have reshaped the entry's text: its case, its decimals, its length.
  const bool untouched = Edit().GetText() == chosen ||
                         (!chosen.empty() && Edit().GetFullText() == Edit().FormatText(chosen));
  return untouched ? selected_ : values_->FindEditText(EditText());
}

// Selects the entry that stores the given text, or shows the text itself if there is none.
void Our_CCombo::ShowStoredText(std::string_view given) {
  const std::string text = ToAnsi(given);
  const auto keepsChoice = [&] { return selected_ && values_->Stores(*selected_, text); };
  const bool rereads = Has(Item().displayFlags, field::kListFollowsText) && !IsSearchMode();
  // A filtering list is filled again unless the present choice already stores this text, because
  // its entries may belong to another filter.
  if (!loaded_ || rereads || (Filters() && !keepsChoice())) FillList(given);

  // The present choice goes first, since several entries may store the same text.
  const ListItem* entry = keepsChoice() ? selected_ : values_->FindItem(text, ListMatch::Stored);
  if (entry == nullptr && Filters() && hasStoredValues_ && !Trim(text).empty()) {
    // The filter goes by what is listed, which tells nothing of what is stored.
    Fill({}, Reach::Everything);
    entry = values_->FindItem(text, ListMatch::Stored);
  }
  if (entry) return Select(*entry);
  // The old choice must go, or a later store could take it for the one in the edit.
  Mark(nullptr);
  Edit().InsertText(given);
}

void Our_CCombo::SetText(std::string_view text) {
  if (!loaded_) FillList();
  const ListRules& rules = values_->Rules();
  // When the list neither matches nor shows display texts, the text goes in unchecked. Otherwise
  // it must name an entry, and a text that does not leaves the edit as it was.
  if (!rules.byDisplay && !rules.editShowsDisplay) return Edit().InsertText(text);
  const ListMatch match = rules.byDisplay ? ListMatch::Display : ListMatch::Value;
  if (const ListItem* entry = values_->FindItem(text, match)) Select(*entry);
}

// Returns what the chosen or typed entry stores, or nothing if the text matches no entry;
// StoreText then decides whether that is an error.
std::optional<std::string> Our_CCombo::TextToStore() {
  const bool chosen = selected_ && EntryInEdit() == selected_;
  // An intact choice needs no fill. Otherwise a filtering list is filled for the typed text, as
  // its entries may date from an earlier one.
  if (!chosen && (!loaded_ || Filters())) FillList(Edit().GetText());
  // Asked again because the fill may have replaced the list and the choice.
  const ListItem* entry = EntryInEdit();
  // Someone who knows the code types it rather than the description that the edit shows.
  if (entry == nullptr && values_->Rules().editShowsDisplay) {
    if (const ListItem* typed = values_->FindTypedValue(EditText())) {
      // Selecting also replaces the typed code with the entry's own text in the edit.
      Select(*typed);
      entry = typed;
    }
  }
  // Without a match this clears the choice, so that it does not linger behind a text it no longer
  // fits.
  Mark(entry);
  if (entry == nullptr) return std::nullopt;
  return ToProgram(entry->StoredText());
}

std::optional<std::string> Our_CCombo::EmptyChoice() const {
  // Looks for an entry that shows as blank; it may still store something, and that is what is
  // returned.
  const ListItem* entry = values_->FindEditText({});
  if (entry == nullptr) return std::nullopt;
  return ToProgram(entry->StoredText());
}

}  // namespace kiv
