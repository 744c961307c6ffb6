// The data-entry field: shows one data item and takes its value from the user, through a picture
// edit and, when the item asks for them, a list and a spin. Most operations can run procedures.
//
// The work is spread over campo_*.cpp, by the headings below.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kiv/controls/field/field_colours.h"
#include "kiv/controls/picture_edit/edit_host.h"
#include "kiv/forms/control.h"
#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"

namespace kiv {

class CPicEdit;
class FieldWindow;
class ListValues;
class Our_CCombo;
class Our_CSpin;
struct EditOptions;
struct ListItem;

// A record block's column editor is never shown and takes no room in the form.
enum class FieldRole { Form, BlockColumn };

struct ExchangeResult {
  RuntimeError error = RuntimeError::None;  // the user has been told
  bool refused = false;                     // by a check or a procedure

  bool Accepted() const { return error == RuntimeError::None && !refused; }
  // As a program hears it: 0, 1 for a refusal, or the error's number.
  int Number() const { return error != RuntimeError::None ? static_cast<int>(error) : refused; }
};

class CVentanaControlCampo : public CVentanaControl, private EditHost {
 public:
  explicit CVentanaControlCampo(ControlSite site, FieldRole role = FieldRole::Form);
  ~CVentanaControlCampo() override;

  // --- Life and geometry (campo.cpp)

  void Create() override;
  void Realize() override;
  void Hide() override;
  // Reads the picture again. Answers 1 when it holds a decimal point.
  int Prepare(bool keepText) override;
  void Destroy() override;
  void DestroyWindow() override;
  void Unload() override;
  void Layout() override;
  void ReevaluateVisibility();

  // Valid from Create on.
  CPicEdit& GetEdit() const { return *edit_; }
  // Null unless it has one.
  Our_CCombo* GetCombo() const { return combo_.get(); }
  Our_CSpin* GetSpin() const { return spin_; }

  // --- As a column editor: construct it, SetContainer as the block's own, then CreateIn.

  void SetBlock(CVentanaControl* block) { block_ = block; }
  CVentanaControl* GetBlock() const { return block_; }
  void SetColumnIndex(int index) { columnIndex_ = index; }
  int GetColumnIndex() const { return columnIndex_; }
  // In characters: the picture's width, else `width` and the separators of a date or a time.
  int AdjustColumnWidth(int width) const;
  // Loads the record's value, enters the text over it and stores that, with the item's checks and
  // messages. A text that does not fit the picture is refused with a beep.
  ExchangeResult StoreCellText(std::string_view text);

  // --- The value (campo_exchange.cpp)

  FieldEntryMode GetEntryMode() override { return EntryMode(); }
  bool IsEditable() const override { return EntryMode() != FieldEntryMode::DisplayOnly; }
  void SetEditable(bool editable) { enabled_ = editable; }

  // ExchangeValue, then the item's entry procedures. True when it was refused or one of them ended
  // the flow.
  bool Exchange(kiv::Exchange direction);
  ExchangeResult ExchangeValue(kiv::Exchange direction, bool keepLeadingBlanks = false);
  // The next load replaces what was typed. Until `mayStore`, or a load, nothing is stored.
  void ResetLoadState(bool mayStore);
  // Above 0 steps up (campo_step.cpp). False when the field has no spin, is disabled or refuses its
  // present text.
  bool StepValue(int direction);

  bool DataExchange(kiv::Exchange direction) override;
  void Redisplay(int argument = 0) override;
  bool IsIncomplete(bool& changed) override;

  // --- Look (campo_look.cpp)

  // Runs no program code, so it suits painting.
  ColourPair GetColours(bool focused, bool modified) const;
  void ApplyStyle() override;
  void SetColors(const EffectColours& effect, bool skipIfEnded = false) override;
  void AttachTip(bool on) override;
  bool HitToolTip(const CustomToolTip& tip) override;

 private:
  friend class FieldWindow;
  friend class Our_CCombo;

  // Creation and geometry
  void MeasureWidth();
  EditOptions OptionsOfEdit(bool isTall) const;
  void CreateWindows(bool isTall);
  // For its own width in characters, or for the one given.
  Size NaturalSize(bool hasPoint, std::optional<int> characters = std::nullopt) const;
  Size DefinedSize(Size natural);
  void PlaceWindows(Size editSize);
  void FitToList();
  void ResizeTo(Axis axis, int unit, int amount);
  void AssignInitialValue();
  void ReadDefinition();
  void EvaluateEnabled();
  void ApplyEnabledState();
  void ShowWindows(bool shown);

  // The value
  FieldEntryMode EntryMode() const;
  void LoadValue(bool keepLeadingBlanks);
  ExchangeResult StoreValue();
  ExchangeResult StoreText(std::string text, bool checkOnly);
  void ReportError(RuntimeError error);
  void ShowText(std::string text);
  bool LacksRequiredValue();
  void NoteText();
  void HoldFocus();

  // Stepping (campo_step.cpp)
  const ListValues& SpinValues();
  std::string StepListValue(std::string_view text, int direction);
  bool SpinShowsDisplayTexts() const;

  // Look
  void RefreshLook();
  void RefreshIncomplete();
  void FlashChange(std::string_view text);
  void UpdateToolTip();
  void FollowWithEffects();

  // The focus, and what the edit asks of its host (campo_input.cpp)
  void EnterField(WindowHandle previous);
  void LeaveField(WindowHandle next);
  void EditChanged() override;
  void Beep() override;
  void SetCaretBlinkTime(std::chrono::milliseconds time) override;
  // The blink time as it was before this field took the focus, also when its form closes.
  void GiveBackCaretBlinkTime();
  std::optional<std::string> ReadClipboard() override;
  void WriteClipboard(std::string_view text) override;
  bool TracksChanges() override;
  void NotifyDependentButtons() override;
  bool Step(int direction) override;
  void MoveFocus(bool forward) override;
  void AdvanceFocus() override;
  void AcceptEntry() override;
  void CancelEntry() override;
  void FilterList(std::string_view typed, ShowReason reason) override;
  void OnListKey(EditKey key) override;
  void ScrollListToText(std::string_view text) override;
  bool CompleteFromList(std::string_view typed) override;
  bool ListHasBlankBeforeLast(std::string_view typed) override;

  const ObjectItem& Item() const { return GetDefinition().item; }

  FieldRole role_;
  CVentanaControl* block_ = nullptr;
  int columnIndex_ = 0;

  std::unique_ptr<CPicEdit> edit_;
  std::unique_ptr<Our_CCombo> combo_;
  FieldWindow* window_ = nullptr;
  Our_CSpin* spin_ = nullptr;
  std::shared_ptr<const ListValues> spinValues_;  // read at their first use
  const ListItem* spinPosition_ = nullptr;

  ItemDesc dataItem_;
  bool hasPicture_ = false;
  int pictureWidth_ = 0;
  int extraWidth_ = 0;
  int width_ = 0;  // in characters
  Size editSize_;  // with the arrow of a list, without its rows

  bool enabled_ = true;
  bool loadedOnce_ = false;    // the data item's text was put into the edit
  bool mayStore_ = false;      // from the first load on
  bool storePending_ = false;  // asked for while the program was moving the focus
  bool stepped_ = false;
  bool busy_ = false;
  bool pastesSelection_ = false;  // the middle button takes the selection, not the clipboard
  bool entered_ = false;
  bool holdsBlinkTime_ = false;  // the blink time is this field's, until it gives it back // from
                                 // the start of focus-in to the start of focus-out
  bool interrupted_ = false;     // the focus left for another window, in the middle of typing
  bool incomplete_ = false;
  std::string loadedText_;     // the edit's, after the last load
  std::string displayedText_;  // the data item's, at the last load

  FieldStyle style_;
  bool effectsScheduled_ = false;
  int32_t flashSequence_ = 0;
  std::optional<Colour> flashColour_;
  std::optional<std::string> tipText_;
};

}  // namespace kiv
