// What the date and time edits share: groups of positions that characters never cross, and
// separator keys that jump from one to the next.
#pragma once

#include "kiv/controls/picture_edit/pic_edit.h"

namespace kiv {

class CPicGroups : public CPicEdit {
 protected:
  CPicGroups(EditHost& host, const EditOptions& options, std::string_view blankSet,
             std::string_view separatorKeys)
      : CPicEdit(host, options, ' ', blankSet), separatorKeys_(separatorKeys) {}

  // The character as it may stand at that position. Digits fit everywhere.
  virtual std::optional<char> ValidateChar(int position, char c) const;
  // Lets a group make room for a character about to be typed.
  virtual void BeforeTyping(int /*position*/, char /*c*/) {}
  // A position that the caret passes over.
  virtual bool IsPassedOver(int /*position*/) const { return false; }

  // The group of that code, with blanks for empty positions; empty when the picture has none.
  std::string Group(char code) const;
  // Characters that the group refuses leave their position empty.
  void SetGroup(char code, std::string_view text);

  // "7" as "07"; anything else only loses its blanks.
  static std::string Two_Digits(std::string_view text);

 private:
  void ShowValue(ShowReason reason) override;
  void DeleteShift(int start, int end) override;
  void PlaceCaretOnEntry() override;
  bool TypeChar(char typed) override;
  void PasteText(std::string_view text) override;
  void Erase(EditKey key, bool saveUndo) override;
  void MoveCaret(EditKey key, bool shift) override;
  int PositionBefore(int position) const override;

  std::vector<int> RestOfGroup(int position) const;
  bool IsFullFrom(int position) const;
  void TypeSeparator(int position, char separator);

  std::string_view separatorKeys_;
  bool separatorConsumed_ = false;
};

}  // namespace kiv
