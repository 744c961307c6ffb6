/*
 * Chooses the edit class for a value type and gives the new edit its default picture and a blank
 * value.
 */
#include "kiv/controls/picture_edit/pic_alpha.h"
#include "kiv/controls/picture_edit/pic_date.h"
#include "kiv/controls/picture_edit/pic_hour.h"
#include "kiv/controls/picture_edit/pic_num.h"

namespace kiv {
namespace {

std::unique_ptr<CPicEdit> Edit_For_Type(EditHost& host, const EditOptions& options) {
  if (options.type == ValueType::Date) return std::make_unique<CPicDate>(host, options);
  if (options.type == ValueType::Time) return std::make_unique<CPicHour>(host, options);
  // Relies on the order of ValueType: whatever else sorts up to NumericText is edited as a number.
  if (options.type <= ValueType::NumericText) return std::make_unique<CPicNum>(host, options);
  return std::make_unique<CPicAlpha>(host, options);
}

}  // namespace

std::unique_ptr<CPicEdit> CPicEdit::Create(EditHost& host, const EditOptions& options) {
  auto edit = Edit_For_Type(host, options);
  // Done after construction, since virtual calls in the base constructor would not reach the
  // subclass.
  edit->mask_ = edit->CompilePicture(edit->DefaultPicture(), true);
  edit->ClearValue();
  return edit;
}

}  // namespace kiv
