// The picture edit for texts. Codes: 9 and 0 digit, A letter, U and L letter in that case, # and *
// letter or digit, X anything, % and P whatever the pattern after '<' allows.
#pragma once

#include "kiv/controls/picture_edit/pic_edit.h"

namespace kiv {

class CPicAlpha final : public CPicEdit {
 public:
  CPicAlpha(EditHost& host, const EditOptions& options);

  void SetPatternTable(std::vector<std::string> patterns) override;
  std::string GetText(bool trim) const override;
  bool IsCaretThin() const override;
  bool IsFreeEntry() const override;

 private:
  std::unique_ptr<CPicEdit> Clone() const override { return std::make_unique<CPicAlpha>(*this); }
  std::string DefaultPicture() const override;
  EditMask CompilePicture(std::string_view picture, bool isDefault) override;
  void ClearValue() override;
  void Load(std::string_view text) override;
  void ShowValue(ShowReason reason) override;
  bool ShowsNothing(std::string_view) const override { return false; }
  bool NormalizesOnLeaving() const override { return false; }
  void DeleteShift(int start, int end) override;

  void PlaceCaretOnEntry() override;
  bool TypeChar(char typed) override;
  void PasteText(std::string_view text) override;
  bool HandleKey(EditKey key, bool shift) override;
  bool KeepsFirstKeyClearing(EditKey key) const override;
  void Erase(EditKey key, bool saveUndo) override;

  // The character as it may stand at that position, its case forced.
  std::optional<char> ValidateChar(int position, char c);
  std::optional<char> CheckPatternToggling(int position, char c, LetterCase letterCase);
  bool CheckPattern(int position, char c);
  bool Matches(std::string_view text, std::string_view pattern, bool slashInAny) const;

  void Place(std::string_view text, int position);
  bool InsertAt(int position, char c);
  void Compact();
  std::string DisplayText() const;
  void InsertListSpace();
  bool TypeMasked(int position, char typed);

  bool HandleFreeKey(EditKey key, bool shift);
  bool TypeFree(int position, char typed);
  void PasteFreely(std::string_view text);
  bool ReplaceFreely(int start, int end, std::string_view text);
  int CharacterLengthAt(int position) const;
  int CharacterLengthBefore(int position) const;

  std::string attributes_;
  std::optional<std::vector<std::string>> patterns_;
  size_t currentPattern_ = 0;
  // An item's own picture shows its literals and the gaps between them.
  bool showBlanks_ = false;
  bool completionAdjusted_ = false;
};

}  // namespace kiv
