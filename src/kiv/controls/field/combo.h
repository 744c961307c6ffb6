// The list of a list field: when it is filled, which entry is chosen, and how it answers to what is
// typed into the field's edit. Filling runs program code.
//
// combo.cpp fills it and exchanges values; combo_input.cpp has the keys and the drop-down.
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <string_view>

#include "kiv/controls/list/list_values.h"
#include "kiv/controls/picture_edit/edit_host.h"
#include "kiv/toolkit/window_handle.h"

namespace kiv {

class CPicEdit;
class CVentanaControlCampo;
class Our_CListBox;
struct ObjectItem;

class Our_CCombo : private QObject {
 public:
  // The field has its edit and its window.
  explicit Our_CCombo(CVentanaControlCampo& field);

  const ListValues& Values() const { return *values_; }
  Our_CListBox& List() const { return *list_; }
  // Null when the edit holds none of the entries.
  const ListItem* Selected() const { return selected_; }

  bool DropsDown() const;
  int MostRows() const;
  bool ShowsImages() const;
  bool ShowsImagesOnly() const;
  // Any other text is refused.
  bool IsEnforced() const;

  // Reads the entries again, for a typed text in the program's code page, and answers their number.
  int FillList(std::string_view typed = {});
  // The pictures of the entries have changed.
  void ReloadImages();

  // Shows the entry that stands for the data item's text, or else that text.
  void ShowStoredText(std::string_view text);
  // A row's text, as a program gives it. One that is not listed is ignored, unless rows and edit
  // both show values.
  void SetText(std::string_view text);
  // Chooses the entry that the edit names, and answers what the data item gets for it.
  std::optional<std::string> TextToStore();
  // What stands for the empty text, when that is an entry.
  std::optional<std::string> EmptyChoice() const;
  void ClearSelection() { Mark(nullptr); }

  bool IsDropped() const;
  void OpenDropDown();
  void CloseDropDown();
  void ToggleDropDown() { IsDropped() ? CloseDropDown() : OpenDropDown(); }

  // `previous` is where the focus came from.
  void OnFocusIn(WindowHandle previous);
  void OnListKey(EditKey key);
  void OnFilterChanged(std::string_view typed);
  void ScrollListToText(std::string_view text);
  bool CompleteFromList(std::string_view typed);
  bool HasBlankBeforeLast(std::string_view typed) const;

 private:
  // A search leaves the records out while too little is typed.
  enum class Reach { Search, Everything };

  bool eventFilter(QObject* watched, QEvent* event) override;

  const ObjectItem& Item() const;
  CPicEdit& Edit() const;
  bool IsSearchMode() const;
  bool ShowsAllWhenEmpty() const;
  bool Filters() const;
  bool AcceptsFreeText() const;
  bool NeedsTypedText() const;
  bool Suggests() const { return Filters() && AcceptsFreeText() && !NeedsTypedText(); }
  bool ListFollowsText() const;
  std::string ToAnsi(std::string_view text) const;
  std::string ToProgram(std::string_view text) const;
  std::string EditText() const;

  int Fill(std::string_view typed, Reach reach);
  void TakeValues(ListValuesPtr values, std::vector<std::string> headerLines);
  void Mark(const ListItem* entry);
  void Select(const ListItem& entry);
  const ListItem* EntryInEdit() const;

  void Choose(int row);
  void ReturnFocus();
  bool RefillForDropDown();
  void ShowDropDown();
  void RefillForTyping(const std::string& typed);
  void Navigate(int step);
  void OnEnter();
  void OnEscape();

  CVentanaControlCampo& field_;
  Our_CListBox* list_;
  ListValuesPtr values_;
  const ListItem* selected_ = nullptr;
  std::string typedText_;  // what Escape brings back
  WindowHandle focusTarget_ = WindowHandle::None;
  bool loaded_ = false;
  bool filling_ = false;
  bool filledSinceFocus_ = false;
  bool filtered_ = false;
  bool hasStoredValues_ = false;
};

}  // namespace kiv
