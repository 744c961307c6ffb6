// The limits of decimal numbers and 128-bit helpers. Private to the value layer.
#pragma once

#include <array>
#include <cstdint>

#include "qz/values/decimal.h"

namespace kiv {

struct DecimalShape {
  static constexpr int kGroupDigits = 4;

  int digits = 0;
  int decimals = 0;
  int heldDigits = 0;  // Both in whole groups.
  int heldDecimals = 0;

  constexpr DecimalShape(int integerDigits, int fractionDigits)
      : digits(integerDigits),
        decimals(fractionDigits),
        heldDigits((digits + kGroupDigits - 1) / kGroupDigits * kGroupDigits),
        heldDecimals((decimals / kGroupDigits + 1) * kGroupDigits) {}
};

// Written only by Decimal_Configure.
inline constinit DecimalShape decimalShape(18, 4);

inline constexpr int kDigitsIn128Bits = 38;
inline constexpr int kDigitsIn64Bits = 19;

inline constexpr auto kPowersOfTen = [] {
  std::array<UInt128, kDigitsIn128Bits + 1> powers{1};
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

constexpr bool Fits_64_Bits(UInt128 number) { return (number >> 64) == 0; }

// Most amounts fit 64 bits, where dividing is one instruction and not a library call.
constexpr UInt128 Quotient(UInt128 dividend, UInt128 divisor) {
  if (!Fits_64_Bits(dividend | divisor)) return dividend / divisor;
  return static_cast<std::uint64_t>(dividend) / static_cast<std::uint64_t>(divisor);
}

}  // namespace kiv
