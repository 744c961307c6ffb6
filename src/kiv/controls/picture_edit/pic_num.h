// The picture edit for numbers. Digits typed at the point push the others left, as on a
// calculator; the decimals are typed over. The point is '.' whatever the separators shown
// elsewhere.
#pragma once

#include "kiv/controls/picture_edit/number_layout.h"
#include "kiv/controls/picture_edit/pic_edit.h"

namespace kiv {

class CPicNum final : public CPicEdit {
 public:
  CPicNum(EditHost& host, const EditOptions& options);

  void AllowSign(bool allowed) override { signAllowed_ = allowed; }
  void SetStep(std::string_view step) override;
  bool EnterText(std::string_view text) override;
  std::string GetText(bool trim) const override;
  bool IsBlankValue(std::string_view text) const override;
  bool IsCaretThin() const override;

 private:
  std::unique_ptr<CPicEdit> Clone() const override { return std::make_unique<CPicNum>(*this); }
  std::string DefaultPicture() const override;
  EditMask CompilePicture(std::string_view picture, bool isDefault) override;
  void ClearValue() override;
  void Load(std::string_view text) override;
  void ShowValue(ShowReason reason) override;
  std::string FullText() const override;
  bool ShowsNothing(std::string_view text) const override;
  bool NormalizesBeforeReturning() const override { return false; }
  void DeleteShift(int start, int end) override;

  void PlaceCaretOnEntry() override;
  bool TypeChar(char typed) override;
  void PasteText(std::string_view text) override;
  bool HandleKey(EditKey key, bool shift) override;
  bool KeepsFirstKeyClearing(EditKey key) const override;
  void Erase(EditKey key, bool saveUndo) override;
  void MoveCaret(EditKey key, bool shift) override;
  void PlaceCaretAtStart() override { MoveTo(layout_.Point()); }
  void PlaceCaretAfterCut(int start) override { PlaceCaretAt(start); }
  void PlaceCaretAfterUndo() override { PlaceCaretAtStart(); }
  int EndOfInput() const override;
  int PositionAfterTyped(int count) const override;

  EditedNumber Number() const { return layout_.Read(value_); }
  // False, with no change, when it does not fit.
  bool SetNumber(EditedNumber number);
  // The same for a number from outside, which is rounded and may lose leading zeros.
  bool FitNumber(EditedNumber number);
  bool TakesSign() const;
  // A negative number that this edit would take as its opposite.
  bool LosesSign(const EditedNumber& number) const;
  // A stored number that is too wide shows as stars, and is kept whole until the user edits.
  bool IsOverflowing() const;
  std::string WithoutHiddenZeros(std::string display) const;

  int FirstFilled() const;
  size_t DigitsBefore(const std::vector<int>& positions, int end) const;
  void PlaceCaretAt(int position);
  void SnapCaret(int position);
  bool IsInZeroTail(int position) const;

  void ClearForFirstKey();
  int RemoveSelection();
  bool TypePoint();
  bool TypeSign(char sign);
  bool TypeDigit(char digit);
  // Each gives the new caret position, or kNoPosition when there is no room.
  int InsertDigit(int position, char digit);
  int OverwriteDigit(int position, char digit);

  NumberLayout layout_;
  bool signAllowed_ = false;
  std::string overflowing_;
  // The zeros that end the step. Typing in front of them overwrites, so that they stay.
  int zeroTail_ = 0;
  bool zeroTailReached_ = false;
  // Until the user moves the caret, a point typed inside the digits drops those after it.
  bool navigated_ = true;
  int digitsTyped_ = 0;
};

}  // namespace kiv
