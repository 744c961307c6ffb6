/*
 * Takes apart, normalises, rounds and shifts numbers while they stay text, so that digits do not
 * pass through floating point; Text_To_Double is the one function that leaves decimal text for a
 * double. Most functions cut or step over a sign first and work on bare digits, and With_Sign puts
 * it back at the end. The rounding switch is shared state: Round_Decimal_Text reads it here and
 * Fit_Number's digits read it through Is_Rounding_On, while Shift_Decimal_Point goes by its own
 * argument.
 */
#include "qz/values/number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "qz/values/text_scan.h"

namespace kiv {
namespace {

// In Windows-1252: áéíóú ñÑ êç àãâ õô ü ÁÉÍÓÚ.
constexpr std::string_view kOtherWordCharacters =
    "\xE1\xE9\xED\xF3\xFA\xF1\xD1\xEA\xE7\xE0\xE3\xE2\xF5\xF4\xFC\xC1\xC9\xCD\xD3\xDA_- .";

// Stays as set until the next Set_Rounding, so whoever turns it on has to turn it off again, on
// error paths too.
bool roundingOn = false;

std::string With_Sign(char sign, std::string_view number) {
  std::string text(sign != 0 ? 1 : 0, sign);
  return text.append(number);
}

// from_chars does not say whether a number out of range was too large or too small.
double Out_Of_Range_Value(std::string_view number) {
  // With an exponent its sign decides: "1e-400" gives 0 and "1e400" infinity. Without one, a
  // number whose first character after its zeros is the point is the tiny kind.
  const std::size_t exponent = number.find_first_of("eE");
  const bool tiny = exponent != std::string_view::npos
                        ? number.substr(exponent + 1).starts_with('-')
                        : scan::Without_Leading(number, '0').starts_with('.');
  return tiny ? 0.0 : std::numeric_limits<double>::infinity();
}

}  // namespace

std::optional<NumberParts> Split_Number_Text(std::string_view text) {
  NumberParts parts;
  parts.sign = scan::Take_Sign(text);
  parts.integer = scan::Take_Digits(text);
  parts.hasPoint = text.starts_with('.');
  if (parts.hasPoint) text.remove_prefix(1);
  parts.fraction = scan::Take_Digits(text);
  text = scan::Without_Leading(text, ' ');
  // A NUL ends the number, so what follows it in a fixed-size buffer does not count. Anything else
  // left over, as the '2' of "1 2", makes the text no number.
  if (!text.empty() && text.front() != '\0') return std::nullopt;
  return parts;
}

bool Is_Number_Text(std::string_view text) { return Split_Number_Text(text).has_value(); }

bool Is_Word_Text(std::string_view text) {
  return std::ranges::all_of(Until_Nul(text), [](char c) {
    return Is_Letter(c) || kOtherWordCharacters.find(c) != std::string_view::npos;
  });
}

std::string Normalize_Number_Text(std::string_view text) {
  text = Until_Nul(text);
  const char sign = scan::Take_Sign(text);
  return With_Sign(sign, scan::Without_Leading_Zeros(text));
}

std::string Normalize_Decimal_Text(std::string_view text, char point) {
  text = Until_Nul(text);
  const bool negative = scan::Take_Sign(text) == '-';
  return With_Sign(negative ? '-' : '\0', scan::Significant_Part(text, point));
}

std::optional<std::int64_t> Text_To_Integer(ValueType type, std::string_view text) {
  const bool negative = scan::Take_Sign(text) == '-';
  const bool isUnsigned = type == ValueType::UInt32;
  if (negative && isUnsigned) return std::nullopt;

  std::int64_t limit = std::numeric_limits<std::uint32_t>::max();
  // The negative range reaches one further: -2147483648 is accepted and 2147483648 is not.
  if (!isUnsigned)
    limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  std::int64_t magnitude = 0;
  for (const char digit : scan::Take_Digits(text)) {
    magnitude = magnitude * 10 + (digit - '0');
    // Tested at each digit, so the 64-bit magnitude stays far from overflow however long the text
    // is. A text without digits gives 0.
    if (magnitude > limit) return std::nullopt;
  }
  return negative ? -magnitude : magnitude;
}

double Text_To_Double(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
  const bool negative = text.starts_with('-');
  // The sign is taken off by hand because from_chars does not accept a '+'.
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  // Words that begin with "inf" or "nan" are not numbers.
  if (text.empty() || (!Is_Digit(text.front()) && text.front() != '.')) return 0;

  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::invalid_argument) return 0;
  if (error == std::errc::result_out_of_range) value = Out_Of_Range_Value({text.data(), end});
  return negative ? -value : value;
}

void Set_Rounding(bool on) { roundingOn = on; }
bool Is_Rounding_On() { return roundingOn; }

// Expects no sign, since the last carry goes in front of everything: "9.9" becomes "10.0", and an
// empty text "1".
void Increment_Digits(std::string& text) {
  for (auto digit = text.rbegin(); digit != text.rend(); ++digit) {
    if (!Is_Digit(*digit)) continue;
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  text.insert(0, 1, '1');
}

bool Round_Decimal_Text(std::string& text, std::size_t integerWidth, std::size_t decimals,
                        char point) {
  if (text.find(point) == std::string::npos) {
    if (text.size() > integerWidth) {
      text.erase(0, text.size() - integerWidth);
      return true;
    }
    // From here on the text has a point, so it is not empty and each find below succeeds.
    text += point;
  }
  if (text.front() == point && decimals > 0) text.insert(0, 1, '0');
  // Measured before rounding, so a carry does not count as too long: "999.996" with width 3 and 2
  // decimals becomes "1000.00" and the answer is false.
  const bool tooLong = text.find(point) > integerWidth;
  if (tooLong) text.erase(0, text.find(point) - integerWidth);

  const std::size_t length = text.find(point) + 1 + decimals;
  // Looks at the first digit to be cut, so it must come before the resize. "12345.678" with width
  // 3 and 2 decimals is "345.678" by now; the '8' turns "345.67" into "345.68".
  const bool roundsUp = roundingOn && text.size() > length && text[length] > '4';
  text.resize(length, '0');
  if (roundsUp) Increment_Digits(text);
  // The text now ends in the point, which goes too: "12.7" was cut to "12.", rounded to "13." and
  // leaves "13".
  if (decimals == 0) text.pop_back();
  return tooLong;
}

std::string Center_Text(std::string_view text, std::size_t width) {
  const std::size_t freeRoom = width - std::min(width, text.size());
  // Of 5 free places 3 go before the text, where Align_Text would put 2. A text wider than the
  // width is returned whole.
  return std::string(freeRoom - freeRoom / 2, ' ').append(text);
}

std::string Join_Texts(std::initializer_list<std::string_view> texts) {
  std::string joined;
  for (const std::string_view text : texts) joined += text;
  return joined;
}

std::string Shift_Decimal_Point(std::string_view text, int places, bool round, char point) {
  // The blanks after a left-aligned number are not digit positions.
  text = scan::Without_Trailing(Until_Nul(text), ' ');
  const char sign = text.starts_with('-') ? '-' : '\0';
  if (sign != 0) text.remove_prefix(1);

  std::string digits(text);
  const std::size_t oldPosition = std::min(digits.find(point), digits.size());
  digits.erase(oldPosition, 1);
  // Blanks before a right-aligned number hold digit positions; as zeros they keep their place
  // until the leading zeros are dropped.
  std::ranges::replace(digits, ' ', '0');

  const std::ptrdiff_t position = static_cast<std::ptrdiff_t>(oldPosition) + places;
  if (position <= 0) {
    // The point falls at or before the first digit: "5" moved by -2 has position -1, gets one more
    // zero and becomes "0.05".
    digits.insert(0, static_cast<std::size_t>(-position), '0');
    return With_Sign(sign, "0") + point + digits;
  }

  const auto integerLength = static_cast<std::size_t>(position);
  if (digits.size() < integerLength) digits.resize(integerLength, '0');
  std::string integer(
      scan::Without_Leading(std::string_view(digits).substr(0, integerLength), '0'));
  std::string fraction = digits.substr(integerLength);
  if (fraction.empty()) return With_Sign(sign, integer);
  if (round) {
    // The sign is held apart, so halves round away from zero: "-2.5" moved by 0 places becomes
    // "-3.0".
    if (fraction.front() >= '5') Increment_Digits(integer);
    std::ranges::fill(fraction, '0');
  }
  return With_Sign(sign, integer) + point + fraction;
}

}  // namespace kiv
