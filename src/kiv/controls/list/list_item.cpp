/*
 * Turns the text of a list entry into plain text, columns and an optional image. Read_List_Markup
 * first cuts off a leading image mark, then has what remains split into columns and also flattened
 * into one line of text. The functions keep no state and report no errors: an image option they do
 * not know is ignored.
 */
#include "kiv/controls/list/list_item.h"

#include <charconv>

#include "qz/base/text.h"
#include "qz/base/text_tokens.h"

namespace kiv {
namespace {

constexpr std::string_view kImageMark = "#IMG(";
constexpr std::string_view kColumnSeparators = "\t\b";
constexpr size_t kMostColumns = 10;

// The number in "ANCHO=20", whatever the character after the word is.
std::optional<int> Number_After(std::string_view word, std::string_view part) {
  if (!part.starts_with(word) || part.size() <= word.size()) return std::nullopt;
  // The number stays 0 when from_chars finds no digits, so "ANCHO=x" answers 0 and not none, while
  // a bare "ANCHO" answers none.
  const std::string_view digits = Skip_Chars_In(part.substr(word.size() + 1), " =+");
  int number = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number;
}

ListImage Parse_Image_Spec(std::string_view spec) {
  ListImage image{.name = Squeeze_Blanks(Read_Field(spec, ","))};
  while (!spec.empty()) {
    const std::string part = Squeeze_Blanks(Read_Field(spec, ","));
    if (const auto width = Number_After("ANCHO", part)) image.width = width;
    if (const auto height = Number_After("ALTO", part)) image.height = height;
    if (const auto offset = Number_After("DESFASE", part)) image.textOffset = *offset;
    if (part == "IZQUIERDA") image.alignment = ListImage::Alignment::Left;
    if (part == "CENTRO") image.alignment = ListImage::Alignment::Centre;
    if (part == "DERECHA") image.alignment = ListImage::Alignment::Right;
    if (part == "LLENO") image.fill = true;
    if (part == "UNICO") image.withoutText = true;
  }
  return image;
}

std::vector<std::string> Split_Columns(std::string_view text) {
  std::vector<std::string> columns;
  size_t end = text.find_first_of(kColumnSeparators);
  if (end == text.npos) return columns;
  // At most nine columns are cut off here. The tenth takes all the rest, with its separators
  // turned into blanks.
  for (; end != text.npos && columns.size() + 1 < kMostColumns;
       end = text.find_first_of(kColumnSeparators)) {
    columns.emplace_back(Trim_Right(text.substr(0, end)));
    text.remove_prefix(end + 1);
  }
  columns.push_back(Replace_Chars_In_Set(text, kColumnSeparators, ' '));
  return columns;
}

}  // namespace

MarkedUpText Read_List_Markup(std::string_view text) {
  MarkedUpText read;
  if (text.starts_with(kImageMark) && text.size() > kImageMark.size()) {
    text.remove_prefix(kImageMark.size());
    const std::string_view spec = Copy_Until_Char(text, ')');
    read.image = Parse_Image_Spec(spec);
    // The search starts behind the spec, so a separator inside it does not count. What stands
    // between the bracket and the separator is dropped: "#IMG(a)x", a tab and "Red" leave "Red".
    // Without a separator no text is left.
    const size_t separator = text.find_first_of(kColumnSeparators, spec.size());
    text = separator == text.npos ? "" : text.substr(separator + 1);
  }
  read.columns = Split_Columns(text);
  read.text = Trim_Right(Replace_Chars_In_Set(text, kColumnSeparators, ' '));
  return read;
}

}  // namespace kiv
