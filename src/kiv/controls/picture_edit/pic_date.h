// The picture edit for dates: DD, MM or MMM, and YY to YYYY. Its value is YYYYMMDD, with blanks
// where nothing is known; whether that day exists is for the owner to judge.
#pragma once

#include "kiv/controls/picture_edit/pic_groups.h"

namespace kiv {

class CPicDate final : public CPicGroups {
 public:
  CPicDate(EditHost& host, const EditOptions& options) : CPicGroups(host, options, "/0 ", "/-") {}

  std::string GetText(bool trim) const override;

 private:
  std::unique_ptr<CPicEdit> Clone() const override { return std::make_unique<CPicDate>(*this); }
  std::string DefaultPicture() const override { return "DD/MM/YYYY"; }
  EditMask CompilePicture(std::string_view picture, bool isDefault) override;
  void Load(std::string_view text) override;
  std::optional<char> ValidateChar(int position, char c) const override;
  void BeforeTyping(int position, char c) override;
  bool IsPassedOver(int position) const override;

  bool HasMonthNames() const;
  bool SwapsDayAndMonth() const;
  std::string NormalizeYear(std::string_view text) const;
  std::string NormalizeMonth(std::string_view text) const;

  // The last date loaded. It supplies the groups that the picture lacks.
  std::optional<std::string> lastDate_;
};

}  // namespace kiv
