// The picture edit for times: HH, II and SS in any order. Its value is always HHMMSS.
#pragma once

#include "kiv/controls/picture_edit/pic_groups.h"

namespace kiv {

class CPicHour final : public CPicGroups {
 public:
  CPicHour(EditHost& host, const EditOptions& options) : CPicGroups(host, options, ":0 ", ":") {}

  std::string GetText(bool trim) const override;

 private:
  std::unique_ptr<CPicEdit> Clone() const override { return std::make_unique<CPicHour>(*this); }
  std::string DefaultPicture() const override { return "HH:II:SS"; }
  EditMask CompilePicture(std::string_view picture, bool isDefault) override;
  void Load(std::string_view text) override;
  bool HandleKey(EditKey key, bool shift) override;
  bool KeepsFirstKeyClearing(EditKey key) const override;
};

}  // namespace kiv
