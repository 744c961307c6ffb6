// The entries of a field's list after one fill: ordered, indexed and never changed. The next fill
// makes new ones, so whoever holds these can go on using them across program code.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kiv/controls/list/list_item.h"

namespace kiv {

struct ListRules {
  bool byDisplay = false;         // the rows show the display texts, and are ordered by them
  bool editShowsDisplay = false;  // so does the edit
  bool ordersAsNumbers = false;
  bool matchesAsNumbers = false;
  bool keepsOrder = false;  // the rows stay in the order in which they were produced
  bool readsMarkup = false;
};

enum class ListMatch {
  Value,
  Display,
  Stored,  // the stored value in any letter case, or the value of an entry that has none
};

class ListValues {
 public:
  explicit ListValues(std::vector<ListItem> produced = {}, const ListRules& rules = {});
  ListValues(const ListValues&) = delete;
  ListValues& operator=(const ListValues&) = delete;

  const ListRules& Rules() const { return rules_; }
  bool IsEmpty() const { return entries_.empty(); }
  int Count() const { return static_cast<int>(entries_.size()); }
  // In sorted order, which ListItem::row may differ from.
  const std::vector<ListItem>& Entries() const { return entries_; }
  const ListItem& AtRow(int row) const { return *rows_[row]; }
  // In characters.
  int WidestDisplayText() const { return widest_; }

  const std::string& RowText(const ListItem& entry) const {
    return rules_.byDisplay ? entry.DisplayText() : entry.value;
  }
  const std::string& EditText(const ListItem& entry) const {
    return rules_.editShowsDisplay ? entry.DisplayText() : entry.value;
  }

  // The searches answer the first match, or null.
  const ListItem* FindItem(std::string_view text, ListMatch match) const;
  const ListItem* FindEditText(std::string_view text) const;
  bool Stores(const ListItem& entry, std::string_view text) const;
  // The entry that stands for one of an earlier fill: the one that reads and stores the same, else
  // one of the same value that stores the same under another description, else one that reads the
  // same.
  const ListItem* FindAgain(const ListItem& earlier) const;
  // Where the edit shows display texts, a value typed in full, or the start of only one value, in
  // any letter case and without the blanks around it.
  const ListItem* FindTypedValue(std::string_view typed) const;
  // In any letter case.
  const ListItem* FindRowByPrefix(std::string_view prefix) const;
  // The entry that completes what was typed into the edit.
  const ListItem* FindListEntry(std::string_view typed) const;
  // How many characters of the text, at most, begin some entry.
  size_t MatchListPrefix(std::string_view text) const;

  // The entry after `from` in sorted order, or before it, wrapping around. From null, the first or
  // the last. There must be entries.
  const ListItem& Step(const ListItem* from, bool forward) const;

 private:
  using Index = std::unordered_map<std::string, const ListItem*>;

  void Order(std::vector<ListItem> produced);
  void ReadMarkup(ListItem& entry) const;
  void AddToIndexes(const ListItem& entry);
  std::string KeyOf(std::string_view text) const;

  ListRules rules_;
  std::vector<ListItem> entries_;
  std::vector<const ListItem*> rows_;
  Index byValue_;
  Index byDisplay_;
  Index byStoredValue_;
  Index byValueWithoutStored_;
  int widest_ = 0;
};

using ListValuesPtr = std::shared_ptr<const ListValues>;

}  // namespace kiv
