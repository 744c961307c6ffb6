/*
 * Turns spreadsheet addresses into numeric cells and back. Column letters form a base 26 number
 * whose digits run from 1 (A) to 26 (Z), with no zero, which is why both directions shift by one.
 * An area is read as two independent corners, whose rows and columns are then sorted separately.
 */
#include "rz/export_queue/format/cell_address.h"

#include <algorithm>

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr int kLetters = 26;
constexpr int kMostLetters = 4;
constexpr size_t kMostDigits = 7;

std::optional<SheetCell> Parse_Corner(std::string_view text) {
  SheetCell cell;
  for (int count = 0; count < kMostLetters && !text.empty() && Is_Letter(text.front()); ++count) {
    // "AB" gives 1 * 26 + 2 = 28. A fifth letter stays in the text and fails the digit test below;
    // with at most four letters and seven digits neither number can overflow an int.
    cell.column = cell.column * kLetters + To_Upper_Ascii(text.front()) - 'A' + 1;
    text.remove_prefix(1);
  }
  if (text.size() > kMostDigits || !std::ranges::all_of(text, Is_Digit)) return std::nullopt;
  for (const char digit : text) cell.row = cell.row * 10 + digit - '0';
  if (cell.row == 0 || cell.column == 0) return std::nullopt;
  return cell;
}

}  // namespace

std::string Column_Letters(int column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / kLetters) {
    // For 28, 27 % 26 gives 'B' and 27 / 26 leaves 1, which gives 'A' in front of it: "AB".
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % kLetters));
  }
  return letters;
}

std::string Cell_Address(SheetCell cell) {
  std::string address = Column_Letters(cell.column);
  if (cell.row > 0) address += std::to_string(cell.row);
  return address;
}

std::string Complete_Address(std::string_view address) {
  std::string corner(Copy_Until_Char(address, ':'));
  const std::string_view rest = address.substr(corner.size());
  // An empty corner gets its 'A' before back() is called below, which needs a character: ":C5"
  // becomes "A:C5", then "A1:C5".
  if (corner.empty() || !Is_Letter(corner.front())) corner.insert(corner.begin(), 'A');
  if (!Is_Digit(corner.back())) corner += '1';
  return corner.append(rest);
}

std::optional<SheetArea> Parse_Address(std::string_view address) {
  const size_t colon = address.find(':');
  const auto one = Parse_Corner(address.substr(0, colon));
  const auto other =
      colon == std::string_view::npos ? one : Parse_Corner(address.substr(colon + 1));
  if (!one || !other) return std::nullopt;
  // "C1:A5" becomes A1 to C5, although neither of these corners was written.
  return SheetArea{{std::min(one->row, other->row), std::min(one->column, other->column)},
                   {std::max(one->row, other->row), std::max(one->column, other->column)}};
}

}  // namespace kiv
