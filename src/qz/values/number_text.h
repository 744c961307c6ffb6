// Small routines on numbers held as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "qz/values/value_type.h"

namespace kiv {

// A number text taken apart. The views point into the text.
struct NumberParts {
  char sign = 0;  // '+', '-' or none.
  std::string_view integer{};
  std::string_view fraction{};
  bool hasPoint = false;
};

// Blanks, a sign, blanks, digits, a point, digits and blanks. Each may be missing, so an empty
// text, a lone sign and a lone point are numbers.
std::optional<NumberParts> Split_Number_Text(std::string_view text);
bool Is_Number_Text(std::string_view text);

// Letters, accented ones included, blanks, '_', '-' and '.'.
bool Is_Word_Text(std::string_view text);

// The sign first, without leading blanks and zeros: "00.5" gives "0.5" and "0" the empty text.
std::string Normalize_Number_Text(std::string_view text);

// The same, without a '+', trailing blanks, and (unless `point` is 0) a fraction's trailing zeros.
std::string Normalize_Decimal_Text(std::string_view text, char point = '.');

// The leading integer of the text, if `type` (UInt32 or Int32) can hold it.
std::optional<std::int64_t> Text_To_Integer(ValueType type, std::string_view text);

// The leading floating-point number of the text, in any locale; 0 when there is none.
double Text_To_Double(std::string_view text);

// Whether cutting decimals rounds half up. Off except while a statement asks for rounding.
void Set_Rounding(bool on);
bool Is_Rounding_On();

// Gives an unsigned number text exactly `decimals` decimals. An integer part longer than
// `integerWidth` loses its first digits, and the answer is then true; a text without a point is
// then left with those digits alone. A carry may add a digit.
bool Round_Decimal_Text(std::string& text, std::size_t integerWidth, std::size_t decimals,
                        char point = '.');

// Adds one to the last digit, carrying over whatever is not a digit; a last carry adds a '1'.
void Increment_Digits(std::string& text);

// Puts the larger half of the free room before the text, and nothing after it.
std::string Center_Text(std::string_view text, std::size_t width);

std::string Join_Texts(std::initializer_list<std::string_view> texts);

// Moves the decimal point `places` to the right (to the left when negative). With `round`, a result
// that has decimals is rounded to an integer and they are written as zeros.
std::string Shift_Decimal_Point(std::string_view text, int places, bool round, char point = '.');

}  // namespace kiv
