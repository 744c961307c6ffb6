// Exact fixed-point arithmetic for numeric texts. No operation allocates or raises an error.
//
// The program fixes how many integer digits and decimals its numbers have. Both are rounded up to
// groups of four digits (the decimals always gain one group), and results are cut, or overflow, at
// the edges of those groups. That is 36 digits at most, so a number is held as one 128-bit integer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qz/base/runtime_error.h"
#include "qz/values/item_desc.h"

namespace kiv {

__extension__ using UInt128 = unsigned __int128;

// The value is magnitude / 10^scale. A zero may be negative; it compares equal to any other zero.
struct Decimal {
  UInt128 magnitude = 0;
  std::uint32_t guardDigits = 0;  // Eight decimals of a quotient past its last group, for rounding.
  std::uint8_t scale = 0;
  bool negative = false;
  bool overflowed = false;  // A sum that wrapped; it is shown with '?' for a sign.
};

// Set once at start-up; until then 18 and 4. False, and no change, for more than 32 in all.
bool Decimal_Configure(int integerDigits, int decimals);
int Decimal_Max_Digits();
int Decimal_Max_Decimals();

// A signed numeric text with all the program's digits and decimals.
ItemDesc Program_Decimal_Desc();

enum class DecimalParse { Ok, NotANumber, TooManyDigits };

// Blanks, a sign, blanks, digits and a point; a trailing blank is refused. The text ends at a zero
// byte, and an empty one is 0. Decimals beyond the program's are dropped. A failure clears `out`.
[[nodiscard]] DecimalParse Decimal_From_Text(std::string_view text, Decimal& out);

// Reads a stored value: a numeric text in any alignment, with or without an implied point, a binary
// number as if converted to Program_Decimal_Desc, and anything else as its characters.
[[nodiscard]] DecimalParse Decimal_From_Value(std::string_view value, const ItemDesc& item,
                                              Decimal& out);

// Each leaves its result in `b`, and answers false for an overflow or a zero divisor.
[[nodiscard]] bool Decimal_Add(const Decimal& a, Decimal& b);        // b + a
[[nodiscard]] bool Decimal_Subtract(const Decimal& a, Decimal& b);   // b - a
[[nodiscard]] bool Decimal_Multiply(const Decimal& a, Decimal& b);   // b * a
[[nodiscard]] bool Decimal_Divide(const Decimal& a, Decimal& b);     // b / a
[[nodiscard]] bool Decimal_Remainder(const Decimal& a, Decimal& b);  // With the sign of b.

// Rounds half away from zero and drops the further decimals. False when the carry overflows.
bool Decimal_Round(Decimal& number, int decimals);

// -1, 0 or 1 as `a` is below, equal to or above `b`.
int Decimal_Compare(const Decimal& a, const Decimal& b);

inline bool Decimal_Is_Nonzero(const Decimal& number) { return number.magnitude != 0; }

struct DecimalFormat {
  int width = 0;
  int decimals = 0;
  bool showPlus = false;
  bool leftJustify = false;  // Closes up the blanks, which makes the text shorter than the width.
};

// The rounded number, right-aligned, with its sign at the left edge. When integer digits do not fit
// the rightmost ones are written, and the answer is 1007, or 3092 beyond the program's digits.
RuntimeError Decimal_To_Text(const Decimal& number, const DecimalFormat& format, std::string& out);

// Stores the result of an operation: the same as Decimal_To_Text with `workingDecimals` followed by
// Convert_Value, at a fraction of the cost. After 1007 the cut value is stored; after 3092 or a
// conversion error `out` may be cleared.
RuntimeError Decimal_To_Value(std::span<char> out, const Decimal& number, int workingDecimals,
                              const ItemDesc& to);

}  // namespace kiv
