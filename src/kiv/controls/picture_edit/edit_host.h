// What a picture edit needs of the field that owns it and of the widget that shows it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

enum class FieldEntryMode { DisplayOnly = 0, Capture = 1, Update = 2, EntryWithoutLoading = 3 };

enum class EditKey {
  Other,
  Backspace,
  Delete,
  Tab,
  Enter,
  Escape,
  PageUp,
  PageDown,
  End,
  Home,
  Left,
  Right,
  Up,
  Down,
  Insert,
};

enum class ShowReason { Edited, Loaded };

// Many of these run procedures of the program. The host keeps the edit alive across any call
// that it makes into it, whatever those procedures do.
class EditHost {
 public:
  virtual ~EditHost() = default;

  // The text, the selection or the caret's shape changed.
  virtual void EditChanged() = 0;
  // The caret's blink time for the whole process, which the edit's mode sets.
  virtual void SetCaretBlinkTime(std::chrono::milliseconds time) = 0;
  virtual void Beep() = 0;

  // Windows-1252, with CR LF for line breaks.
  virtual std::optional<std::string> ReadClipboard() = 0;
  virtual void WriteClipboard(std::string_view text) = 0;

  virtual FieldEntryMode GetEntryMode() = 0;
  // Whether the form highlights modified fields.
  virtual bool TracksChanges() = 0;
  virtual void NotifyDependentButtons() = 0;

  // True when the field has a spin, which then took the key.
  virtual bool Step(int direction) = 0;
  virtual void MoveFocus(bool forward) = 0;
  // The last position was filled in a field with auto-advance.
  virtual void AdvanceFocus() = 0;
  // Enter: store the value and, when it is accepted, press the default button.
  virtual void AcceptEntry() = 0;
  virtual void CancelEntry() = 0;

  // The type filter, which works without a list too. `typed` ends at the first empty position.
  virtual void FilterList(std::string_view typed, ShowReason reason) = 0;

  // The rest are called only while a list is attached.
  virtual void OnListKey(EditKey key) = 0;
  virtual void ScrollListToText(std::string_view text) = 0;
  // True when an entry begins with `typed` and its text has been loaded into the edit.
  virtual bool CompleteFromList(std::string_view typed) = 0;
  // True when no entry begins with `typed`, but one does with a blank before the last character.
  virtual bool ListHasBlankBeforeLast(std::string_view typed) = 0;
};

}  // namespace kiv
