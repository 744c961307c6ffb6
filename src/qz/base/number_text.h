// Small numbers, and texts made of digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr int kSignedDecimal = -10;

// Any radix but kSignedDecimal (2..36) shows the 32 bits unsigned, with capital letters.
std::string Long_To_Text(std::int32_t value, int radix);
std::string Short_To_Text(std::int16_t value, int radix);

// Equal in about the first 43 bits of `a`.
bool Nearly_Equal(double a, double b);
constexpr bool Is_Near_Zero(double x) { return x > -0.000001 && x < 0.000001; }

// One or more digits and nothing else; the second allows a sign first.
bool Is_Digit_String(std::string_view text);
bool Is_Signed_Digit_String(std::string_view text);

// Whether the text is an integer of at most digits + 1 significant digits.
enum class NumberCheck { TooManyDigits = -1, NotANumber = 0, Valid = 1 };
NumberCheck Check_Number_Text(std::string_view text, int digits);

// Drops leading blanks and zeros, keeping a sign among them: "-00 12" gives "-12", "000" nothing.
std::string Strip_Leading_Zeros(std::string_view text);

}  // namespace kiv
