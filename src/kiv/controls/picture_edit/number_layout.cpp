/*
 * Converts between the text of a number and the positions of its picture. The constructor sorts
 * the picture's codes into integer positions, point, decimals and trailing sign; Read and Write
 * then go through those lists, with EditedNumber as the form between them. Digits stay text
 * throughout, so leading zeros are kept and length is not limited by a numeric type.
 */
#include "kiv/controls/picture_edit/number_layout.h"

#include <algorithm>
#include <iterator>

#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr std::string_view kCodes = "9#0*.-+";

}  // namespace

EditedNumber EditedNumber::Parse(std::string_view text) {
  EditedNumber number;
  bool afterPoint = false;
  for (const char c : text) {
    if (Is_Sign_Char(c)) number.sign = c;
    // Later points change nothing, so "1.2.3" gives the integer part "1" and the decimals "23".
    if (c == '.') afterPoint = true;
    if (Is_Digit(c)) (afterPoint ? number.decimals : number.integer) += c;
  }
  return number;
}

EditedNumber EditedNumber::ParseGiven(std::string_view text) {
  EditedNumber number = Parse(text);
  std::string marks(Trim(text));
  std::ranges::transform(marks, marks.begin(), [](char c) { return To_Upper_Ascii(c); });
  const bool inParentheses = marks.starts_with('(') && marks.ends_with(')');
  if (inParentheses || marks.ends_with("CR") || marks.ends_with("DB")) number.sign = '-';
  return number;
}

bool EditedNumber::HasForeignSeparators(std::string_view text) {
  constexpr size_t kGroupDigits = 3;
  std::string marks;  // the digits, points and separators, in their order
  std::ranges::copy_if(text, std::back_inserter(marks),
                       [](char c) { return Is_Digit(c) || c == '.' || c == ',' || c == '\''; });
  const size_t point = std::min(marks.find('.'), marks.size());
  if (marks.find_first_of(".,'", point + 1) != std::string::npos) return true;
  for (size_t at = marks.find_first_of(",'"); at < point; at = marks.find_first_of(",'", at + 1)) {
    // In "1,234.50" the comma is at 1 and the group ends at 5, which leaves 5 - 1 - 1 = 3 digits.
    // In "1,5" it leaves one, so the comma counts as foreign.
    const size_t groupEnd = std::min(marks.find_first_of(".,'", at + 1), marks.size());
    if (at == 0 || groupEnd - at - 1 != kGroupDigits) return true;
  }
  return false;
}

EditedNumber EditedNumber::Rounded(size_t decimalCount) const {
  if (decimals.size() <= decimalCount) return *this;
  std::string digits = integer + decimals.substr(0, decimalCount);
  bool carry = decimals[decimalCount] >= '5';
  // The carry runs through decimals and integer part as one string. 9.96 cut to one decimal starts
  // as "99", becomes "00" and then "100", which splits into "10" and "0". The sign plays no part,
  // so -1.5 rounds to -2.
  for (auto digit = digits.rbegin(); carry && digit != digits.rend(); ++digit) {
    carry = *digit == '9';
    *digit = carry ? '0' : static_cast<char>(*digit + 1);
  }
  if (carry) digits.insert(0, "1");
  const size_t point = digits.size() - decimalCount;
  return {sign, digits.substr(0, point), digits.substr(point)};
}

NumberLayout::NumberLayout(std::string_view picture) {
  for (const auto [c, quoted] : Unquote_Picture(picture)) {
    if (c == '\0') continue;
    const bool isCode = !quoted && kCodes.find(c) != kCodes.npos;
    isCode ? mask_.AddCode(c) : mask_.AddLiteral(c);
    if (isCode && Is_Sign_Char(c)) signCode_ = c;
  }
  int digitsEnd = mask_.Length();
  // Only a sign code in the last position trails. One elsewhere stays among the integer positions
  // and can hold a digit or the floating sign.
  if (Is_Sign_Char(mask_.CodeAt(digitsEnd - 1))) trailingSign_ = --digitsEnd;

  const std::vector<int> points = mask_.WithCode('.');
  hasPoint_ = !points.empty();
  point_ = hasPoint_ ? points.back() : digitsEnd;
  integer_ = mask_.Editable(0, point_);
  decimals_ = mask_.Editable(point_ + 1, digitsEnd);
  // A single '0' or '9' among the decimals makes Write fill all of them with zeros.
  zeroFilledDecimals_ = std::ranges::any_of(decimals_, [&](int position) {
    return mask_.CodeAt(position) == '0' || mask_.CodeAt(position) == '9';
  });
}

size_t NumberLayout::PaddedDigits() const {
  // Counts from the first '0' code to the end of the integer part, whatever codes follow it: 2 for
  // "##00", 3 for "#0##", 0 without one.
  return integer_.end() -
         std::ranges::find(integer_, '0', [&](int at) { return mask_.CodeAt(at); });
}

EditedNumber NumberLayout::Read(std::string_view value) const {
  std::string text;
  // Literals are left out, so a digit or dash among them is not read as part of the number. The
  // value must be as long as the mask.
  for (const int position : mask_.Editable(0, mask_.Length())) text += value[position];
  return EditedNumber::Parse(text);
}

std::optional<std::string> NumberLayout::Write(const EditedNumber& number, char fill) const {
  const bool floatingSign = trailingSign_ == kNoPosition;
  // A leading sign code reserves its place even for an unsigned number: "-##9" has four integer
  // positions but refuses 1234. This check also ensures that slot - 1 below is a valid index when
  // the sign floats.
  const bool keepsRoomForSign =
      floatingSign &&
      (number.sign != 0 || (!integer_.empty() && Is_Sign_Char(mask_.CodeAt(integer_[0]))));
  if (number.integer.size() + keepsRoomForSign > integer_.size()) return std::nullopt;

  std::string value = mask_.BuildBlank(fill);
  // With "-##9.99", -123.5 starts at slot 4 - 3 = 1, the sign takes slot 0, and the result is
  // "-123.50".
  size_t slot = integer_.size() - number.integer.size();
  if (number.sign != 0) value[floatingSign ? integer_[slot - 1] : trailingSign_] = number.sign;
  for (const char digit : number.integer) value[integer_[slot++]] = digit;
  if (hasPoint_) value[point_] = '.';
  for (size_t i = 0; i < decimals_.size(); ++i) {
    if (zeroFilledDecimals_) value[decimals_[i]] = '0';
    if (i < number.decimals.size()) value[decimals_[i]] = number.decimals[i];
  }
  return value;
}

}  // namespace kiv
