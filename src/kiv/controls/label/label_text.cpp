/*
 * Turns a label's definition into the text it shows, its alignment and the room it asks for.
 * Evaluate_Label_Text fetches the display text, tidies its blanks, counts its characters and then
 * trims decimal zeros. The count comes before the trimming, so the label keeps room for the zeros
 * it no longer shows.
 */
#include "kiv/controls/label/label_text.h"

#include <algorithm>

#include "kiv/controls/label/label_flags.h"
#include "kiv/forms/captions.h"
#include "qz/base/text.h"
#include "qz/interpreter/fields/field_display.h"
#include "qz/values/edit_picture.h"

namespace kiv {
namespace {

using namespace label_flags;

constexpr int kTrimsNoZeros = 512;

std::optional<LabelAlignment> Given_Alignment(const ObjectItem& item) {
  const LabelAlignment mode{Item_Mode(item)};
  if (mode < LabelAlignment::Left || mode > LabelAlignment::Centre) return std::nullopt;
  return mode;
}

// A picture may print "." between the thousands.
char Decimal_Point_Of(const FieldText& value) {
  return value.pictured && !Picture_Separators().empty() ? Picture_Separators().front() : '.';
}

// As the definitions were laid out: an "&" that marks a mnemonic takes no room, and one that is
// shown as it is takes the room of two.
size_t Counted_Length(const ObjectItem& item, std::string_view text) {
  // Squeezing has already stripped the mnemonic, so there is nothing to deduct.
  if (item.inputFlags & kSqueezed) return text.size();
  const auto ampersands = static_cast<size_t>(std::ranges::count(text, '&'));
  // A plain "A&B" counts as 4. Otherwise one character is deducted however many ampersands there
  // are, so "&Save" also counts as 4.
  if (item.listFlags & kPlainAmpersands) return text.size() + ampersands;
  return ampersands > 0 ? text.size() - 1 : text.size();
}

}  // namespace

bool Has_Mnemonic_Marks(const ObjectItem& item) {
  return !(item.listFlags & kPlainAmpersands) && !(item.displayFlags & (kFramed | kMultiLine));
}

std::string_view Trim_Decimal_Zeros(std::string_view text, char point, int limit) {
  // Without a point the zeros belong to the whole number, so "1200" stays. "12.500" with limit 0
  // gives "12.5", "12.000" with limit 2 gives "12.0", and "12.00" with limit 0 gives "12".
  if (limit == kTrimsNoZeros || text.find(point) == std::string_view::npos) return text;
  for (int trimmed = 0; text.ends_with('0') && (limit <= 0 || trimmed < limit); ++trimmed) {
    text.remove_suffix(1);
  }
  if (text.ends_with(point)) text.remove_suffix(1);
  return text;
}

LabelText Evaluate_Label_Text(const ObjectDef& label) {
  const ObjectItem& item = label.item;
  const FieldText value = Get_Display_Text(label);
  const std::optional<LabelAlignment> alignment = Given_Alignment(item);
  const bool isData = label.attr.HasValueOperand();
  const bool isNumber = isData && Is_Numeric_Type(value.desc.type);

  LabelText text;
  text.alignment = alignment.value_or(isNumber ? LabelAlignment::Right : LabelAlignment::Left);
  text.numeric = isNumber || (isData && Is_Date_Or_Time(value.desc.type));

  if (item.inputFlags & kSqueezed) {
    text.shown = Strip_Mnemonic(Squeeze_Blanks(value.text));
  } else if (alignment == LabelAlignment::Right && !(item.displayFlags & kFramed)) {
    // Only an alignment given in the item counts here; a number that is Right by default just
    // loses its trailing blanks.
    text.shown = Squeeze_Blanks(value.text);
  } else {
    text.shown = Trim_Right(value.text);
  }

  const size_t counted = Counted_Length(item, text.shown);
  if (item.listFlags & kTrimsZeros) {
    const char point = Decimal_Point_Of(value);
    text.shown.resize(Trim_Decimal_Zeros(text.shown, point, item.zerosToTrim).size());
  }
  text.measured = Has_Mnemonic_Marks(item) ? Strip_Mnemonic(text.shown) : text.shown;
  text.room = static_cast<int>(isData ? std::max(value.length, counted) : counted);
  return text;
}

}  // namespace kiv
