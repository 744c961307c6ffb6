/*
 * Turns integers into text in a given radix, and compares, checks and trims numbers without
 * changing its inputs.
 */
#include "qz/base/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "qz/base/text.h"

namespace kiv {
namespace {

std::string_view Skip_Sign(std::string_view text) {
  return !text.empty() && Is_Sign_Char(text.front()) ? text.substr(1) : text;
}

}  // namespace

std::string Long_To_Text(std::int32_t value, int radix) {
  if (radix == kSignedDecimal) return std::to_string(value);
  // 32 places are enough for the longest case, 32 bits in radix 2. In radix 16, -1 gives
  // "FFFFFFFF"; a radix of 0 is taken as 2.
  std::array<char, 32> digits{};
  const auto written = std::to_chars(digits.data(), digits.data() + digits.size(),
                                     static_cast<std::uint32_t>(value), std::clamp(radix, 2, 36));
  return Upper_Copy({digits.data(), written.ptr});
}

// The value is widened with its sign, so -1 in radix 16 has eight digits here too.
std::string Short_To_Text(std::int16_t value, int radix) { return Long_To_Text(value, radix); }

bool Nearly_Equal(double a, double b) {
  constexpr int kSignificantBits = 43;
  if (a == b) return true;
  int exponent = 0;
  std::frexp(a, &exponent);
  // The tolerance follows the size of `a` alone: for 1.0 the exponent is 1 and the tolerance
  // 2^-42. Swapping the arguments can change the answer near a power of two.
  const double tolerance = std::ldexp(1.0, exponent - kSignificantBits);
  return a > b ? b + tolerance > a : a + tolerance > b;
}

bool Is_Digit_String(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, Is_Digit);
}

bool Is_Signed_Digit_String(std::string_view text) { return Is_Digit_String(Skip_Sign(text)); }

NumberCheck Check_Number_Text(std::string_view text, int digits) {
  text = Skip_Char(Skip_Sign(Skip_Char(text, ' ')), '0');
  int accepted = 0;
  // Takes up to digits + 1 digits. With `digits` 3, "1234" is used up and valid, while "12345"
  // leaves the 5 and has too many.
  for (; accepted <= digits && !text.empty() && Is_Digit(text.front()); ++accepted) {
    text.remove_prefix(1);
  }
  text = Skip_Chars_In(text, "\t\n\r ");
  if (text.empty()) return NumberCheck::Valid;
  if (Is_Digit(text.front()) && accepted != digits - 1) return NumberCheck::TooManyDigits;
  return NumberCheck::NotANumber;
}

std::string Strip_Leading_Zeros(std::string_view text) {
  constexpr std::string_view kPadding = " 0";
  text = Skip_Chars_In(text, kPadding);
  if (text.empty() || !Is_Sign_Char(text.front())) return std::string(text);
  // A sign with only padding after it stays alone: "-00" gives "-".
  return text.front() + std::string(Skip_Chars_In(text.substr(1), kPadding));
}

}  // namespace kiv
