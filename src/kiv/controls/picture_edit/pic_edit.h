// The editing model of a data-entry field: a value under the control of a picture, with its
// selection, modes and undo. It knows no toolkit. A widget passes it keys and characters and shows
// Text() and GetSelection(); texts are Windows-1252, and positions count its bytes.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/controls/picture_edit/edit_host.h"
#include "kiv/controls/picture_edit/edit_mask.h"
#include "kiv/controls/picture_edit/letters.h"
#include "qz/values/value_type.h"

namespace kiv {

// Masked entry goes position by position. The other two are ordinary text boxes of limited length.
enum class TextEntry { Masked, Free, MultiLine };

// The caret blinks faster while typing goes in between.
inline constexpr std::chrono::milliseconds kInsertBlinkTime{250};
inline constexpr std::chrono::milliseconds kOverwriteBlinkTime{500};

enum class ListMode {
  None = 0,
  Completing = 1,
  Face = 2,  // the edit only shows the list's choice
  AlwaysOpen = 3,
};

// From the item's definition and the run-time's settings.
struct EditOptions {
  ValueType type{};
  int width = 0;
  int decimals = 0;
  bool isSigned = false;

  TextEntry entry = TextEntry::Masked;
  LetterCase letterCase = LetterCase::AsTyped;
  bool password = false;
  // Texts close up to the left over empty positions.
  bool compaction = true;
  bool autoAdvance = false;
  std::optional<int> caretOffset;
  bool selectAllOnFocus = false;
  // A zero or empty value shows nothing while the field lacks the focus.
  bool blankShowsEmpty = false;
  // How many trailing decimal zeros are hidden while the field lacks the focus.
  int hiddenDecimalZeros = 0;
  // The list squeezes blanks, so empty positions hold blanks.
  bool squeezeBlanks = false;
  // The program's text is in the OEM code page.
  bool oemText = false;

  // Set by QZEDIT: the first key does not replace the value, and keys never change the mode.
  bool manualEditing = false;
  // Set by QZ_DATE_PIC=USA: the month goes in the day's place.
  bool monthFirst = false;
};

struct Selection {
  int anchor = 0;
  int caret = 0;

  int Start() const { return std::min(anchor, caret); }
  int End() const { return std::max(anchor, caret); }
  bool IsEmpty() const { return anchor == caret; }
};

class CPicEdit {
 public:
  // The edit for options.type, with its default picture and a blank value. It shows nothing, and
  // calls nothing of the host, until a picture is set or a value loaded.
  static std::unique_ptr<CPicEdit> Create(EditHost& host, const EditOptions& options);
  virtual ~CPicEdit() = default;

  const EditOptions& Options() const { return options_; }
  void SetAutoAdvance(bool on) { options_.autoAdvance = on; }
  void SetSelectAllOnFocus(bool on) { options_.selectAllOnFocus = on; }

  // --- The picture

  // The item's own picture. The value becomes blank; the caller saves one that it wants to keep.
  void SetPicture(std::string_view picture);
  // The default picture, whatever was set since.
  std::string GetPicture() const { return DefaultPicture(); }
  // For a text with the default picture, which grows to that width and keeps its value.
  void Widen(int width);
  void SetFillChar(char fill);
  char GetFillChar() const { return fill_; }

  // Texts only: every character must keep the text matching one of these.
  virtual void SetPatternTable(std::vector<std::string>) {}
  // Numbers only: lets '-' be typed though the picture has no sign.
  virtual void AllowSign(bool) {}
  // Numbers only: the multiple that values must be, as text. Its final zeros stay while typing.
  virtual void SetStep(std::string_view) {}

  // --- The value: plain text, a number with '.' and a leading '-', YYYYMMDD or HHMMSS

  // Loads a stored value.
  void InsertText(std::string_view text);
  // Loads a value that the user gave. False, with a beep and no change, when it does not fit.
  virtual bool EnterText(std::string_view text);
  void ResetValue();
  virtual std::string GetText(bool trim = true) const = 0;
  // With the literals.
  std::string GetFullText(bool trim = true) const;
  // How that value would be shown.
  std::string FormatText(std::string_view text, bool trim = true) const;
  virtual bool IsBlankValue(std::string_view text) const;

  // The text differs from the first value loaded. Only when the host tracks changes.
  bool IsModified() const { return modified_; }
  // Remembers a text for the host, and tells whether it differs from the last.
  bool SetLastText(std::string_view text);

  // --- What the widget shows

  const std::string& Text() const { return text_; }
  Selection GetSelection() const { return selection_; }
  // Clipped to the text.
  void SetSelection(int anchor, int caret);
  void SelectAll() { SetSelection(0, mask_.Length()); }
  virtual bool IsCaretThin() const { return insertMode_; }
  // The widget then wraps lines, and moves the caret for the keys that OnKey leaves to it.
  virtual bool IsFreeEntry() const { return false; }

  // --- Modes

  bool GetInsertMode() const { return insertMode_; }
  void SetInsertMode(bool insert);
  bool ModeChanged() const { return modeChanged_; }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  ListMode GetListMode() const { return listMode_; }
  void SetListMode(ListMode mode) { listMode_ = mode; }

  // --- Input

  // The focus comes in two steps, between which the host loads the value; and it leaves in two,
  // before which the host stores it. A refused value is not normalised. `returning` says that the
  // focus is to come back to finish the value.
  void SetFocused(bool focused) { focused_ = focused; }
  bool IsFocused() const { return focused_; }
  void OnFocusIn();
  void NormalizeValue(bool returning);

  // False when the edit has no use for the key: its character, if any, goes to OnChar.
  bool OnKey(EditKey key, bool shift = false);
  void OnChar(char typed);
  // The user chose where to type, so the first key no longer replaces the value.
  void KeepValueOnFirstKey() { clearOnFirstKey_ = false; }

  void Copy();
  void Cut();
  void Paste();
  // A second undo redoes.
  bool Undo();
  bool CanUndo() const { return !undo_.empty() && !readOnly_; }
  void EmptyUndoBuffer() { undo_.clear(); }

 protected:
  CPicEdit(EditHost& host, const EditOptions& options, char fill, std::string_view blankSet)
      : host_(host), options_(options), fill_(fill), blankSet_(blankSet) {}

  // --- What each kind of edit supplies

  virtual std::unique_ptr<CPicEdit> Clone() const = 0;
  virtual std::string DefaultPicture() const = 0;
  virtual EditMask CompilePicture(std::string_view picture, bool isDefault) = 0;
  virtual void ClearValue() { value_ = mask_.BuildBlank(fill_); }
  // Puts a program's text into the blank value.
  virtual void Load(std::string_view text) = 0;
  virtual void ShowValue(ShowReason reason) = 0;
  // Every position, with blanks for the empty ones.
  virtual std::string FullText() const;
  // Whether a loaded text leaves the box empty.
  virtual bool ShowsNothing(std::string_view text) const { return !focused_ && IsBlankValue(text); }
  virtual bool NormalizesOnLeaving() const { return true; }
  // A number keeps its digits where the user left them when the focus is to come back.
  virtual bool NormalizesBeforeReturning() const { return true; }
  // Removes [start, end) and closes the gap.
  virtual void DeleteShift(int start, int end) = 0;

  virtual void PlaceCaretOnEntry() = 0;
  // False refuses the character.
  virtual bool TypeChar(char typed) = 0;
  virtual void PasteText(std::string_view text) = 0;

  // --- Keys. What the base does suits the edits that fill from the left.

  virtual bool HandleKey(EditKey key, bool shift);
  virtual bool KeepsFirstKeyClearing(EditKey key) const;
  virtual void Erase(EditKey key, bool saveUndo);
  virtual void MoveCaret(EditKey key, bool shift);
  virtual void PlaceCaretAtStart() { MoveTo(mask_.FirstEditable()); }
  virtual void PlaceCaretAfterCut(int start) { MoveTo(start); }
  virtual void PlaceCaretAfterUndo() { SelectAll(); }
  virtual int PositionBefore(int position) const { return mask_.PrevEditable(position); }
  // Just after the last position that holds a character.
  virtual int EndOfInput() const;

  // --- For the subclasses

  // Where the character goes that is typed now; kNoPosition when nowhere.
  int TypingPosition() const;
  // Puts the caret at the edit position after `position`. False when there is none.
  bool MovePast(int position);
  void MoveTo(int position) { SetSelection(position, position); }
  // Shifts the characters of `positions` right to put `c` in the first. False when they are full.
  bool InsertChar(const std::vector<int>& positions, char c);
  bool IsEmptyAt(int position) const {
    return mask_.Contains(position) && value_[position] == fill_;
  }
  // The characters of the edit positions in [start, end), with blanks for the empty ones.
  std::string EditedText(int start, int end) const;
  void SaveUndo() { undo_ = value_; }
  void SaveUndo(std::string value) { undo_ = std::move(value); }
  void DeleteSelection();
  bool TakeFirstKeyClearing() { return std::exchange(clearOnFirstKey_, false); }
  bool ClearsOnFirstKey() const { return clearOnFirstKey_; }
  void BlankValue();

  // Ends every ShowValue: tracks the change, feeds the type filter, and shows `display`.
  void Present(std::string display, std::string_view typed, ShowReason reason);
  void SetText(std::string text);
  void TrackChange(std::string_view display);
  bool ListCompletes() const;
  // Offers what was typed to the list. When that completes it, selects what the list added.
  bool CompleteFromList(std::string typed);
  virtual int PositionAfterTyped(int count) const { return count; }

  EditHost& host_;
  EditOptions options_;
  EditMask mask_;
  // One character for each position: the literal, what was typed, or fill_.
  std::string value_;
  char fill_;
  bool insertMode_ = false;
  bool focused_ = false;

 private:
  std::string AsAnsi(std::string_view text) const;
  void StepOrLeave(EditKey key, bool shift);
  void MoveSideways(EditKey key, bool shift);
  bool HasList() const { return listMode_ != ListMode::None; }
  bool IsInEntry() const { return host_.GetEntryMode() != FieldEntryMode::DisplayOnly; }

  // What a value may consist of and still be blank.
  std::string_view blankSet_;
  std::string text_;
  Selection selection_;
  std::string undo_;
  ListMode listMode_ = ListMode::None;
  EditKey lastKey_ = EditKey::Other;
  bool readOnly_ = false;
  bool modeChanged_ = false;
  bool clearOnFirstKey_ = false;
  bool typing_ = false;

  bool loaded_ = false;
  std::optional<std::string> referenceText_;
  std::string lastShownText_;
  std::string lastSetText_;
  bool modified_ = false;
};

}  // namespace kiv
