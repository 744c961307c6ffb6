/*
 * Sorts the entries of one fill, drops the duplicates that give way, reads the markup and indexes
 * the result for the searches. The entries live in one vector in sorted order; the rows and the
 * four indexes are pointers into it, so it must not grow or move once they are set. The
 * constructor does all of this, and the other public methods only read. Searches through an index
 * compare by KeyOf, which can make different spellings of a number equal, while the prefix
 * searches compare the characters.
 */
#include "kiv/controls/list/list_values.h"

#include <algorithm>
#include <compare>

#include "platform/code_page.h"
#include "qz/base/text.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

bool Is_List_Blank(char c) { return c == ' ' || c == '\t' || c == '\b'; }

// Accented letters are negative, so they come before all others and even before the end of a text.
std::weak_ordering Compare_Display_Texts(const std::string& a, const std::string& b) {
  const auto weight = [](char c) { return Is_List_Blank(c) ? ' ' : static_cast<signed char>(c); };
  // The index may reach the size of the shorter text, where a std::string yields a zero character.
  // So "ab" comes before "abc": at index 2, 0 is compared with 'c'.
  for (size_t i = 0; i <= std::min(a.size(), b.size()); ++i) {
    if (const auto order = weight(a[i]) <=> weight(b[i]); order != 0) return order;
  }
  return std::weak_ordering::equivalent;
}

std::weak_ordering Compare_Entries(const ListItem& a, const ListItem& b, const ListRules& rules) {
  if (rules.byDisplay) return Compare_Display_Texts(a.DisplayText(), b.DisplayText());
  if (!rules.ordersAsNumbers) return a.value <=> b.value;
  // Unlike a plain comparison of doubles, weak_order also ranks a NaN, which the sort needs for a
  // consistent order.
  return std::weak_order(Text_To_Double(a.value), Text_To_Double(b.value));
}

// The same text for all ways of writing one number.
std::string Number_Key(const NumberParts& number) {
  const std::string_view integer = Skip_Char(number.integer, '0');
  const std::string_view fraction = Trim_Right(number.fraction, "0");
  // Zero loses its sign, so "-0.0" and "0" both become ".", while "007.50" becomes "7.5".
  const bool negative = number.sign == '-' && !(integer.empty() && fraction.empty());
  return Join_Texts({negative ? "-" : "", integer, ".", fraction});
}

bool Begins_With_In_Any_Case(std::string_view text, std::string_view prefix) {
  return Equal_Ignoring_Case(text.substr(0, prefix.size()), prefix);
}

const ListItem* Look_Up(const std::unordered_map<std::string, const ListItem*>& index,
                        const std::string& key) {
  const auto found = index.find(key);
  return found == index.end() ? nullptr : found->second;
}

}  // namespace

ListValues::ListValues(std::vector<ListItem> produced, const ListRules& rules) : rules_(rules) {
  // Comes first because the later steps work on the entries in their final places. The sorting
  // therefore sees the texts with their markup still in them.
  Order(std::move(produced));
  for (ListItem& entry : entries_) {
    if (rules_.readsMarkup) ReadMarkup(entry);
    if (entry.displayText) widest_ = std::max(widest_, static_cast<int>(entry.displayText->size()));
    AddToIndexes(entry);
  }
}

void ListValues::Order(std::vector<ListItem> produced) {
  const auto before = [this](const ListItem* a, const ListItem* b) {
    return Compare_Entries(*a, *b, rules_) < 0;
  };
  std::vector<ListItem*> sorted;
  for (ListItem& entry : produced) {
    // For now the position in which the entry was produced; the end of this method replaces it by
    // the final row.
    entry.row = static_cast<int>(sorted.size());
    sorted.push_back(&entry);
  }
  std::ranges::stable_sort(sorted, before);

  entries_.reserve(sorted.size());
  for (auto equals = sorted.begin(); equals != sorted.end();) {
    // The end of the run of entries that compare equal to the first one. As the sort is stable,
    // the run is still in the order of production.
    const auto end =
        std::find_if(equals, sorted.end(), [&](auto* entry) { return before(*equals, entry); });
    // The first of a run stays even if it is marked unique. Of A, B and C, all equal and only B
    // unique, A and C are kept, and then ordered by their stored texts.
    const auto kept = std::remove_if(equals + 1, end, [](auto* entry) { return entry->unique; });
    std::ranges::stable_sort(equals, kept, {}, &ListItem::StoredText);
    for (; equals != kept; ++equals) entries_.push_back(std::move(**equals));
    // Also jumps over the removed entries between the kept ones and the end of the run.
    equals = end;
  }

  std::vector<ListItem*> rows;
  for (ListItem& entry : entries_) rows.push_back(&entry);
  // Sorts by the positions of production, which have gaps where duplicates were dropped. The loop
  // below closes them: 0 and 2 become rows 0 and 1.
  if (rules_.keepsOrder) std::ranges::sort(rows, {}, &ListItem::row);
  for (ListItem* entry : rows) {
    entry->row = static_cast<int>(rows_.size());
    rows_.push_back(entry);
  }
}

void ListValues::ReadMarkup(ListItem& entry) const {
  if (entry.displayText) {
    MarkedUpText display = Read_List_Markup(*entry.displayText);
    entry.displayText = std::move(display.text);
    entry.image = std::move(display.image);
    if (rules_.byDisplay) entry.columns = std::move(display.columns);
  }
  // Rows of display texts take their columns from there, and the value keeps its markup. Otherwise
  // the value gives the columns, and its image, if it has one, replaces that of the display text.
  if (rules_.byDisplay) return;
  MarkedUpText value = Read_List_Markup(entry.value);
  entry.value = std::move(value.text);
  entry.columns = std::move(value.columns);
  if (value.image) entry.image = std::move(value.image);
}

std::string ListValues::KeyOf(std::string_view text) const {
  // A text that is no number is its own key, even where numbers are matched, and then has to agree
  // exactly.
  const auto number = rules_.matchesAsNumbers ? Split_Number_Text(text) : std::nullopt;
  return number ? Number_Key(*number) : std::string(text);
}

void ListValues::AddToIndexes(const ListItem& entry) {
  // try_emplace keeps the entry that is already there, so among equal keys the first in sorted
  // order is found.
  byValue_.try_emplace(KeyOf(entry.value), &entry);
  if (entry.displayText) byDisplay_.try_emplace(KeyOf(*entry.displayText), &entry);
  if (entry.storedValue) {
    byStoredValue_.try_emplace(Ansi_Upper(KeyOf(*entry.storedValue)), &entry);
  } else {
    byValueWithoutStored_.try_emplace(KeyOf(entry.value), &entry);
  }
}

const ListItem* ListValues::FindItem(std::string_view text, ListMatch match) const {
  const std::string key = KeyOf(text);
  if (match == ListMatch::Value) return Look_Up(byValue_, key);
  if (match == ListMatch::Display) return Look_Up(byDisplay_, key);
  const ListItem* stored = Look_Up(byStoredValue_, Ansi_Upper(key));
  const ListItem* plain = Look_Up(byValueWithoutStored_, key);
  // Both point into the same vector, so the lower address is the entry that comes first in sorted
  // order.
  return stored && plain ? std::min(stored, plain) : stored ? stored : plain;
}

const ListItem* ListValues::FindEditText(std::string_view text) const {
  return FindItem(text, rules_.editShowsDisplay ? ListMatch::Display : ListMatch::Value);
}

const ListItem* ListValues::FindTypedValue(std::string_view typed) const {
  const std::string_view wanted = Trim(typed);
  if (wanted.empty()) return nullptr;
  const ListItem* begun = nullptr;
  bool shared = false;
  for (const ListItem& entry : entries_) {
    const std::string_view value = Trim(entry.value);
    // A full match wins even after several partial ones, which is why an ambiguity does not end
    // the loop. With "Norte" and "Noroeste", "Nort" finds the first and "Nor" finds none.
    if (Equal_Ignoring_Case(value, wanted)) return &entry;
    if (!Begins_With_In_Any_Case(value, wanted)) continue;
    // Entries that share one value do not make the start ambiguous; only a different value does.
    shared = shared || (begun != nullptr && Trim(begun->value) != value);
    begun = begun ? begun : &entry;
  }
  return shared ? nullptr : begun;
}

bool ListValues::Stores(const ListItem& entry, std::string_view text) const {
  // Letter case counts here, unlike in a search for ListMatch::Stored.
  return KeyOf(entry.StoredText()) == KeyOf(text);
}

const ListItem* ListValues::FindAgain(const ListItem& earlier) const {
  const ListItem* sameValue = nullptr;
  const ListItem* sameText = nullptr;
  for (const ListItem& entry : entries_) {
    const bool storesTheSame = entry.StoredText() == earlier.StoredText();
    // The earlier entry is read by the rules of this fill, and compared by its texts because it
    // belongs to another vector.
    const bool readsTheSame = RowText(entry) == RowText(earlier);
    if (storesTheSame && readsTheSame) return &entry;
    if (storesTheSame && entry.value == earlier.value && !sameValue) sameValue = &entry;
    if (readsTheSame && !sameText) sameText = &entry;
  }
  return sameValue ? sameValue : sameText;
}

const ListItem* ListValues::FindRowByPrefix(std::string_view prefix) const {
  // Goes through the rows from the top, not in sorted order. An empty prefix finds the first row.
  const auto found = std::ranges::find_if(rows_, [&](const ListItem* entry) {
    return Begins_With_In_Any_Case(RowText(*entry), prefix);
  });
  return found == rows_.end() ? nullptr : *found;
}

const ListItem* ListValues::FindListEntry(std::string_view typed) const {
  if (!rules_.byDisplay || rules_.editShowsDisplay) return FindRowByPrefix(typed);
  // Here the rows show display texts but the edit a value, so the typed text is compared with the
  // values, in sorted order and with letter case.
  const auto found = std::ranges::find_if(
      entries_, [&](const ListItem& entry) { return entry.value.starts_with(typed); });
  return found == entries_.end() ? nullptr : &*found;
}

size_t ListValues::MatchListPrefix(std::string_view text) const {
  size_t longest = 0;
  for (const ListItem& entry : entries_) {
    const std::string& candidate = rules_.byDisplay ? EditText(entry) : entry.value;
    // The mismatch position is the length of the common start: "Nox" against "Norte" gives 2.
    // Without entries the answer is 0.
    longest = std::max<size_t>(longest, std::ranges::mismatch(text, candidate).in1 - text.begin());
  }
  return longest;
}

const ListItem& ListValues::Step(const ListItem* from, bool forward) const {
  if (from == nullptr) return forward ? entries_.front() : entries_.back();
  const size_t index = from - entries_.data();
  // Going back adds the count less one, as an unsigned index cannot go below zero: of 3 entries,
  // index 0 leads to (0 + 2) % 3 = 2. The pointer must come from this same object.
  return entries_[(index + (forward ? 1 : entries_.size() - 1)) % entries_.size()];
}

}  // namespace kiv
