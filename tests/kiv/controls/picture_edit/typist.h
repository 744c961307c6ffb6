// A picture edit with a host that records what it is asked, driven by scripts of keys.
#pragma once

#include <map>

#include "kiv/controls/picture_edit/pic_edit.h"

namespace kiv::test {

// The class is host and edit in one object: the edit gets *this in Create and calls back through
// the overrides, while tests drive it with Type and read Screen and events.
class Typist : public EditHost {
 public:
  // An empty picture keeps the default one.
  Typist(const EditOptions& options, std::string_view picture)
      : edit(CPicEdit::Create(*this, options)) {
    // Only the default picture goes with a sign; when a picture is given the sign is switched off
    // before SetPicture runs.
    edit->AllowSign(picture.empty());
    if (!picture.empty()) edit->SetPicture(picture);
  }

  void Enter(std::string_view value) {
    edit->SetFocused(true);
    edit->InsertText(value);
    edit->OnFocusIn();
  }

  void Leave() {
    edit->SetFocused(false);
    edit->NormalizeValue(false);
  }

  // Characters are typed. <Left>, <+Left> (with Shift), <All>, <Cut>, <Undo>, <Leave> and
  // <Paste text> do what they say.
  void Type(std::string_view script) {
    // A plain character has end 0, so one character is dropped. For "<Left>" end is 5: the name is
    // the 4 characters from position 1, and 6 are dropped. Every '<' needs its '>', so '<' itself
    // cannot be typed.
    while (!script.empty()) {
      const size_t end = script.starts_with('<') ? script.find('>') : 0;
      end == 0 ? edit->OnChar(script.front()) : Command(script.substr(1, end - 1));
      script.remove_prefix(end + 1);
    }
  }

  // The text with '|' at the caret, or '[' and ']' around the selection.
  std::string Screen() const {
    const Selection selection = edit->GetSelection();
    std::string screen = edit->Text();
    if (!edit->IsFocused()) return screen;
    if (selection.IsEmpty()) return screen.insert(selection.caret, "|");
    // The end mark goes in first, because inserting at the start would shift the end. With "abcd"
    // and a selection from 1 to 3 this gives "abc]d", then "a[bc]d".
    return screen.insert(selection.End(), "]").insert(selection.Start(), "[");
  }

  void EditChanged() override {}
  void SetCaretBlinkTime(std::chrono::milliseconds time) override { blinkTime = time; }
  void Beep() override { events += "beep "; }
  std::optional<std::string> ReadClipboard() override { return clipboard; }
  void WriteClipboard(std::string_view text) override { clipboard = text; }
  FieldEntryMode GetEntryMode() override { return FieldEntryMode::Update; }
  bool TracksChanges() override { return true; }
  void NotifyDependentButtons() override {}
  bool Step(int) override { return false; }
  void MoveFocus(bool forward) override { events += forward ? "next " : "previous "; }
  void AdvanceFocus() override { events += "advance "; }
  void AcceptEntry() override { events += "accept "; }
  void CancelEntry() override { events += "cancel "; }
  void FilterList(std::string_view, ShowReason) override {}
  void OnListKey(EditKey) override { events += "list "; }
  void ScrollListToText(std::string_view) override {}

  bool CompleteFromList(std::string_view typed) override {
    if (listEntry.starts_with(typed)) edit->InsertText(listEntry);
    return listEntry.starts_with(typed);
  }

  // Typed must not be empty. For "AB" the list entry has to start with "A B".
  bool ListHasBlankBeforeLast(std::string_view typed) override {
    return listEntry.starts_with(std::string(typed).insert(typed.size() - 1, " "));
  }

  std::string events;
  std::optional<std::chrono::milliseconds> blinkTime;
  std::optional<std::string> clipboard;
  std::string listEntry;
  // Declared last, so the fields that the callbacks use exist before Create runs and outlive the
  // edit.
  std::unique_ptr<CPicEdit> edit;

 private:
  void Command(std::string_view name) {
    using enum EditKey;
    static const std::map<std::string_view, EditKey> kKeys = {
        {"Back", Backspace}, {"Del", Delete}, {"Tab", Tab},   {"Enter", EditKey::Enter},
        {"Esc", Escape},     {"End", End},    {"Home", Home}, {"Left", Left},
        {"Right", Right},    {"Up", Up},      {"Down", Down}, {"Ins", Insert}};
    if (name.starts_with("Paste ")) {
      clipboard = name.substr(name.find(' ') + 1);
      edit->KeepValueOnFirstKey();
      edit->Paste();
    } else if (name == "All") {
      edit->SelectAll();
    } else if (name == "Cut") {
      edit->Cut();
    } else if (name == "Undo") {
      edit->Undo();
    } else if (name == "Leave") {
      Leave();
    } else {
      // The flag also serves as the number of characters to skip: 1 drops the '+', 0 keeps the
      // whole name. A name that is not in the table makes at() throw.
      const bool shift = name.starts_with('+');
      edit->OnKey(kKeys.at(name.substr(shift)), shift);
    }
  }
};

}  // namespace kiv::test
