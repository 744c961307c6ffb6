/*
 * Takes format items off a text one at a time. The item's letter is looked up in a table, whose
 * argument kind decides how the characters after it are read. The caller's view shrinks with each
 * item, so repeated calls walk through the text. An empty answer can mean the end or a faulty
 * item, and a faulty one may already be partly consumed.
 */
#include "rz/export_queue/format_items.h"

#include <algorithm>
#include <charconv>

#include "qz/base/text.h"
#include "rz/export_queue/cell_values.h"

namespace kiv {
namespace {

enum class Argument { None, Number, Text, RawBytes };

struct Letter {
  char letter;
  XlItem code;
  Argument argument = Argument::None;
};

constexpr Letter kItemLetters[] = {
    {'A', XlItem::Fit},
    {'B', XlItem::Bold},
    {'C', XlItem::AlignCentre},
    {'D', XlItem::AlignBottom},
    {'E', XlItem::Merge},
    {'F', XlItem::FontName, Argument::Text},
    {'G', XlItem::Picture, Argument::Text},
    {'H', XlItem::RowHeight, Argument::Number},
    {'I', XlItem::Italic},
    {'L', XlItem::AlignLeft},
    {'M', XlItem::AlignMiddle},
    {'N', XlItem::FontSize, Argument::Number},
    {'O', XlItem::Colours, Argument::RawBytes},
    {'P', XlItem::NumberFormat, Argument::Text},
    {'R', XlItem::AlignRight},
    {'T', XlItem::AlignTop},
    {'U', XlItem::Underline},
    {'W', XlItem::ColumnWidth, Argument::Number},
};

std::optional<std::string_view> XL_Format_Text_Arg(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  // Braces let a text contain ')'. Without a '}' further on, the argument is taken to end at ')'.
  const bool braced = rest.front() == '{' && rest.find('}') != std::string_view::npos;
  const char closing = braced ? '}' : ')';
  const std::string_view inside = rest.substr(1);
  size_t length = inside.find(closing);
  if (length == std::string_view::npos) return std::nullopt;
  // A second section for negative numbers: "P(#,##0_);(#,##0))".
  if (inside.substr(length + 1).starts_with(';')) {
    // In the example the first ')' is at 6 and followed by ';', the next is at 14. The length
    // becomes 15, the argument "#,##0_);(#,##0)", and the last ')' is dropped as the closing one.
    const size_t sectionEnd = inside.find(closing, length + 1);
    if (sectionEnd != std::string_view::npos) length = sectionEnd + 1;
  }
  // The closing character may be absent after a second section; the limit keeps substr from
  // throwing. The view moves on before the length is judged, so an argument that is too long is
  // consumed as well.
  rest = inside.substr(std::min(length + 1, inside.size()));
  if (length >= kXlItemSize) return std::nullopt;
  return inside.substr(0, length);
}

int32_t Leading_Number(std::string_view text) {
  text = Skip_Char(Skip_Blanks(text), '+');
  int32_t number = 0;
  // from_chars accepts neither leading blanks nor a plus, hence the skipping above. It stops at
  // the first other character, so "12.5" gives 12, and text without a number leaves 0.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace

std::optional<XlFormatItem> XL_Next_Format_Item(std::string_view& rest) {
  rest = Skip_Blanks(rest);
  if (!rest.empty() && Is_Sign_Char(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  const Letter* letter = std::ranges::find(kItemLetters, To_Upper_Ascii(rest[0]), &Letter::letter);
  if (letter == std::end(kItemLetters)) return std::nullopt;
  rest.remove_prefix(1);

  XlFormatItem item{.code = letter->code};
  // Raw bytes may have any value, a blank or a bracket included, so they are taken by count and
  // not by a closing character.
  if (letter->argument == Argument::RawBytes) {
    if (rest.size() < kXlColoursSize) return std::nullopt;
    item.argument = rest.substr(0, kXlColoursSize);
    rest.remove_prefix(kXlColoursSize);
  } else if (letter->argument != Argument::None) {
    const auto text = XL_Format_Text_Arg(rest);
    if (!text) return std::nullopt;
    if (letter->argument == Argument::Number) {
      item.number = Leading_Number(*text);
    } else {
      item.argument = item.code == XlItem::NumberFormat ? XL_Localize_Format(*text) : *text;
    }
  }
  return item;
}

}  // namespace kiv
