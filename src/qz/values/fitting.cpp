/*
 * Turns texts into the fixed bytes of an item, or into display strings of a set width.
 * Fit_Text_To_Item splits a numeric text at its point and hands the parts to Fit_Number; other
 * types are trimmed, cut, aligned and copied here. Normalize_Numeric_Input applies the zero flags
 * to stored bytes, and Store_Number calls it after fitting, while Blank_Zero_Text and
 * Zero_Placeholder_Text work on display strings. Nothing here keeps state between calls.
 */
#include "qz/values/fitting.h"

#include <algorithm>
#include <cstring>

#include "qz/values/number_text.h"
#include "qz/values/numeric_item.h"
#include "qz/values/text_scan.h"

namespace kiv {
namespace {

constexpr std::string_view kZeroCharacters = " 0./:";

std::size_t Left_Padding(std::size_t freeRoom, Alignment alignment) {
  if (alignment == Alignment::Right) return freeRoom;
  return alignment == Alignment::Centre ? freeRoom / 2 : 0;
}

Alignment Text_Alignment(const ItemDesc& item) {
  if (item.HasDisplayFlag(kDisplayRight)) return Alignment::Right;
  return item.HasDisplayFlag(kDisplayCentred) ? Alignment::Centre : Alignment::Left;
}

// Takes '-' as a sign only in first place and checks no other character: "-12.5.3" gives '-', "12"
// and "5.3".
NumberParts Split_At_Point(std::string_view text) {
  NumberParts parts;
  if (text.starts_with('-')) {
    parts.sign = '-';
    text.remove_prefix(1);
  }
  text = scan::Without_Outer_Blanks(text);
  const std::size_t point = text.find('.');
  parts.integer = text.substr(0, point);
  parts.hasPoint = point != std::string_view::npos;
  if (parts.hasPoint) parts.fraction = text.substr(point + 1);
  return parts;
}

// Blanks for the item's length, with a '0' for the units.
void Write_Zero_Placeholder(std::span<char> out, const ItemDesc& item) {
  if (out.empty()) return;
  const std::size_t integerWidth = item.decimals > 0 ? item.digits : out.size();
  // With decimals and 5 digits the '0' goes to index 4. The clamp turns 0 digits into index 0 and
  // needs the span not to be empty.
  std::size_t position = std::clamp<std::size_t>(integerWidth, 1, out.size()) - 1;
  if (item.HasDisplayFlag(kDisplayLeft)) {
    position = 0;
  } else if (item.HasDisplayFlag(kDisplayCentred)) {
    position = out.size() / 2;
  }
  std::ranges::fill(out, ' ');
  out[position] = '0';
}

}  // namespace

RuntimeError Fit_Text_To_Item(std::span<char> out, std::string_view text, const ItemDesc& item) {
  text = Until_Nul(text);
  if (item.type == ValueType::NumericText) return Fit_Number(out, Split_At_Point(text), item);

  out = Item_Bytes(out, item);
  if (!item.HasDisplayFlag(kDisplayKeepBlanks)) text = scan::Without_Outer_Blanks(text);
  text = text.substr(0, out.size());
  const std::size_t padding = Left_Padding(out.size() - text.size(), Text_Alignment(item));
  // Copied before the padding is blanked, because the blanks would otherwise overwrite a text that
  // views `out`.
  Copy_Fitted(out.subspan(padding), text);
  std::ranges::fill(out.first(padding), ' ');
  return RuntimeError::None;
}

void Normalize_Numeric_Input(std::span<char> value, const ItemDesc& item) {
  if (item.type != ValueType::NumericText) return;
  value = Item_Bytes(value, item);
  const std::string_view text = Until_Nul({value.data(), value.size()});
  if (item.HasDisplayFlag(kDisplayBlankWhenZero) && scan::Holds_Only(text, kZeroCharacters)) {
    std::ranges::fill(value, ' ');
  }
  // `text` still views the bytes just blanked, so with both flags set a stored zero ends as the
  // lone '0'.
  if (item.HasDisplayFlag(kDisplayZeroPlaceholder) && scan::Holds_Only(text, " ")) {
    Write_Zero_Placeholder(value, item);
  }
}

void Blank_Zero_Text(std::string& text, const ItemDesc& item, std::size_t width) {
  const std::size_t examined = width != 0 ? width : item.length;
  if (!scan::Holds_Only(Until_Nul(text).substr(0, examined), kZeroCharacters)) return;
  // With a width the whole text is replaced. Without one just the item's length is: length 5 turns
  // "0.000 kg" into five blanks and " kg".
  text.replace(0, width != 0 ? text.size() : examined, examined, ' ');
}

void Zero_Placeholder_Text(std::string& text, const ItemDesc& item) {
  if (!scan::Holds_Only(Until_Nul(text), " ")) return;
  // A binary number's length is in bytes, so its text takes the display width.
  const bool binary = (Field_Type_Class(item.type) & kClassBinary) != 0;
  text.resize(binary ? static_cast<std::size_t>(item.DisplayWidth()) : item.length);
  Write_Zero_Placeholder(text, item);
}

std::string Align_Text(std::string_view text, std::size_t width, Alignment alignment,
                       const AlignOptions& options) {
  if (options.trim) text = scan::Without_Outer_Blanks(text);
  text = text.substr(0, width);
  if (!options.fill) return std::string(text);

  const std::size_t freeRoom = width - text.size();
  const std::size_t left = Left_Padding(freeRoom, alignment);
  // With padLeft off the left share is dropped, not moved: "ab" centred in 7 becomes "ab" and
  // three fill characters.
  std::string aligned(options.padLeft ? left : 0, ' ');
  return aligned.append(text).append(freeRoom - left, *options.fill);
}

void Copy_Fitted(std::span<char> out, std::string_view value) {
  const std::size_t count = std::min(out.size(), value.size());
  // memmove lets `value` overlap `out`. A value that fills `out` leaves no NUL at its end.
  if (count > 0) std::memmove(out.data(), value.data(), count);
  std::ranges::fill(out.subspan(count), '\0');
}

}  // namespace kiv
