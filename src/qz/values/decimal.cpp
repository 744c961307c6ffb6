/*
 * Calculates on whole 128-bit magnitudes with a power-of-ten scale. Sums, remainders and
 * comparisons first bring both operands to the larger scale; products and quotients move to 256
 * bits when 128 would overflow. Sums, products and rounded numbers that are too large wrap to
 * their lower digits, while such a quotient becomes zero. Only division fills the guard digits,
 * which Decimal_Round uses and clears.
 */
#include "qz/values/decimal.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>

#include "qz/values/decimal_shape.h"

namespace kiv {
namespace {

// Holds any product or scaled dividend of two numbers. It lives on the stack.
using Wide = boost::multiprecision::uint256_t;

constexpr int kMostDigits = 32;
constexpr int kGuardDigits = 8;
constexpr std::uint32_t kGuardLimit = 100'000'000;

constexpr const DecimalShape& shape = decimalShape;

Wide Wide_Power_Of_Ten(int exponent) { return pow(Wide(10), static_cast<unsigned>(exponent)); }

// The first magnitude that is too large at this scale.
UInt128 Limit(int scale) { return kPowersOfTen[shape.heldDigits + scale]; }

// The scale may not be below the number's own, or the index turns negative. For 2.5 at scale 3, 25
// becomes 2500.
UInt128 At_Scale(const Decimal& number, int scale) {
  return number.magnitude * kPowersOfTen[scale - number.scale];
}

// Drops the digits above the first group; false when there were any.
bool Wrap(Decimal& number) {
  if (number.magnitude < Limit(number.scale)) return true;
  number.magnitude %= Limit(number.scale);
  return false;
}

// Subtracting is adding with the sign of `a` turned, so that sign comes separately. For 2.5 - 4
// the magnitudes are 25 and 40, the signs differ, and the larger side gives its sign: -1.5.
bool Add_Signed(const Decimal& a, bool aNegative, Decimal& b) {
  const std::uint8_t scale = std::max(a.scale, b.scale);
  const UInt128 left = At_Scale(a, scale);
  const UInt128 right = At_Scale(b, scale);
  const UInt128 difference = left > right ? left - right : right - left;
  b.magnitude = aNegative == b.negative ? left + right : difference;
  b.scale = scale;
  b.guardDigits = 0;
  // Wrap stands first so that it runs even when an operand had already overflowed. The flag passes
  // on to later sums, and an overflowed sum loses its minus.
  b.overflowed = !Wrap(b) || a.overflowed || b.overflowed;
  b.negative = (left > right ? aNegative : b.negative) && b.magnitude != 0 && !b.overflowed;
  return !b.overflowed;
}

bool Multiply_Wide(UInt128 a, UInt128 b, int droppedDecimals, Decimal& product) {
  const Wide exact = Wide(a) * Wide(b) / Wide_Power_Of_Ten(droppedDecimals);
  const Wide limit(Limit(product.scale));
  product.magnitude = static_cast<UInt128>(exact % limit);
  return exact < limit;
}

// dividend * 10^shift / divisor, when every step of it fits 128 bits.
bool Try_Divide_Narrow(UInt128 dividend, int shift, UInt128 divisor, Decimal& quotient) {
  UInt128 scaled = 0;
  // The shift is tested before it indexes the table. A divisor of at most 10^30 keeps the rest
  // times 10^8 within 128 bits below.
  if (shift > kDigitsIn128Bits || divisor > kPowersOfTen[kDigitsIn128Bits - kGuardDigits] ||
      __builtin_mul_overflow(dividend, kPowersOfTen[shift], &scaled)) {
    return false;
  }
  quotient.magnitude = Quotient(scaled, divisor);
  const UInt128 rest = scaled - quotient.magnitude * divisor;
  quotient.guardDigits = static_cast<std::uint32_t>(Quotient(rest * kGuardLimit, divisor));
  return true;
}

// A quotient that is too large comes back as the limit.
void Divide_Wide(UInt128 dividend, int shift, UInt128 divisor, Decimal& quotient) {
  Wide whole;
  Wide rest;
  divide_qr(Wide(dividend) * Wide_Power_Of_Ten(shift), Wide(divisor), whole, rest);
  // Capping before the cast keeps high bits from being lost, so Decimal_Divide still sees the
  // overflow.
  quotient.magnitude = static_cast<UInt128>(std::min(whole, Wide(Limit(quotient.scale))));
  quotient.guardDigits = static_cast<std::uint32_t>(rest * kGuardLimit / Wide(divisor));
}

// Rounding among the guard digits shows only when it carries out of them.
bool Guard_Carries(const Decimal& number, int decimals) {
  // With 2 kept digits, guard digits 99600000 plus 500000 pass 100000000 and carry; 66666666 would
  // not.
  const int keptDigits = decimals - number.scale;
  if (number.guardDigits == 0 || keptDigits >= kGuardDigits) return false;
  return number.guardDigits + kPowersOfTen[kGuardDigits - keptDigits] / 2 >= kGuardLimit;
}

}  // namespace

bool Decimal_Configure(int integerDigits, int decimals) {
  if (integerDigits < 0 || decimals < 0 || integerDigits + decimals > kMostDigits) return false;
  decimalShape = DecimalShape(integerDigits, decimals);
  return true;
}

int Decimal_Max_Digits() { return shape.digits; }
int Decimal_Max_Decimals() { return shape.decimals; }
ItemDesc Program_Decimal_Desc() { return Make_Decimal_Desc(shape.digits, shape.decimals); }

bool Decimal_Add(const Decimal& a, Decimal& b) { return Add_Signed(a, a.negative, b); }
bool Decimal_Subtract(const Decimal& a, Decimal& b) { return Add_Signed(a, !a.negative, b); }

bool Decimal_Multiply(const Decimal& a, Decimal& b) {
  const int exactScale = a.scale + b.scale;
  // Decimals past the held ones are cut, not rounded. With 8 held, 0.00012345 * 0.5 has 9, so
  // 61725 loses one digit and gives 0.00006172.
  const int dropped = std::max(exactScale - shape.heldDecimals, 0);
  Decimal product{.scale = static_cast<std::uint8_t>(exactScale - dropped)};
  bool fits = false;
  if (__builtin_mul_overflow(a.magnitude, b.magnitude, &product.magnitude)) {
    fits = Multiply_Wide(a.magnitude, b.magnitude, dropped, product);
  } else {
    if (dropped > 0) product.magnitude = Quotient(product.magnitude, kPowersOfTen[dropped]);
    fits = Wrap(product);
  }
  product.negative = a.negative != b.negative && product.magnitude != 0;
  b = product;
  return fits;
}

bool Decimal_Divide(const Decimal& a, Decimal& b) {
  // A zero dividend gives zero and succeeds; a zero divisor also leaves zero but fails.
  if (a.magnitude == 0 || b.magnitude == 0) {
    const bool divisible = a.magnitude != 0;
    b = {};
    return divisible;
  }
  Decimal quotient{.scale = static_cast<std::uint8_t>(shape.heldDecimals),
                   .negative = a.negative != b.negative};
  // The shift gives the whole quotient all the held decimals. With 8 held, 2 / 3 divides 200000000
  // by 3: 66666666, and guard digits 66666666.
  const int shift = quotient.scale + a.scale - b.scale;
  if (!Try_Divide_Narrow(b.magnitude, shift, a.magnitude, quotient)) {
    Divide_Wide(b.magnitude, shift, a.magnitude, quotient);
  }
  const bool fits = quotient.magnitude < Limit(quotient.scale);
  b = fits ? quotient : Decimal{};
  return fits;
}

// A failure leaves `b` as it was, unlike in Decimal_Divide. -7.5 by 2 divides 75 by 20, and the
// rest of 15 gives -1.5.
bool Decimal_Remainder(const Decimal& a, Decimal& b) {
  if (a.magnitude == 0) return false;
  const std::uint8_t scale = std::max(a.scale, b.scale);
  const UInt128 dividend = At_Scale(b, scale);
  const UInt128 divisor = At_Scale(a, scale);
  const UInt128 quotient = Quotient(dividend, divisor);
  if (quotient >= Limit(0)) return false;
  const UInt128 rest = dividend - quotient * divisor;
  b = {.magnitude = rest, .scale = scale, .negative = b.negative && rest != 0};
  return true;
}

bool Decimal_Round(Decimal& number, int decimals) {
  decimals = std::max(decimals, 0);
  // Guard digits lie below the last held digit and cannot change this rounding. 2.345 to 2
  // decimals is (2345 + 5) / 10 = 235. The sign stays, so -0.004 becomes a negative zero.
  if (decimals < number.scale) {
    const UInt128 unit = kPowersOfTen[number.scale - decimals];
    number.magnitude = Quotient(number.magnitude + unit / 2, unit);
    number.scale = static_cast<std::uint8_t>(decimals);
  } else if (Guard_Carries(number, decimals)) {
    ++number.magnitude;
  }
  number.guardDigits = 0;
  return Wrap(number);
}

int Decimal_Compare(const Decimal& a, const Decimal& b) {
  // Without this a negative zero would come out below a positive one.
  if (a.magnitude == 0 && b.magnitude == 0) return 0;
  if (a.negative != b.negative) return a.negative ? -1 : 1;
  const int scale = std::max(a.scale, b.scale);
  const UInt128 left = At_Scale(a, scale);
  const UInt128 right = At_Scale(b, scale);
  if (left == right) return 0;
  return (left < right) != a.negative ? -1 : 1;
}

}  // namespace kiv
