// Short cuts for what nearly all arithmetic works on: a right-aligned numeric text that fits 64
// bits. Each gives exactly what the general way would, or answers false and changes nothing.
// Private to the value layer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/bytes.h"
#include "qz/base/text.h"
#include "qz/values/decimal_shape.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace plain_amount {

inline std::uint64_t Power_Of_Ten(int exponent) {
  return static_cast<std::uint64_t>(kPowersOfTen[exponent]);
}

inline const char* Past_Blanks(const char* next, const char* end) {
  constexpr std::uint32_t kFourBlanks = 0x20202020;
  while (end - next >= 4 && Load<std::uint32_t>(next) == kFourBlanks) next += 4;
  while (next != end && *next == ' ') ++next;
  return next;
}

// Answers how many digits there were. With too many, `number` wraps.
inline int Read_Digits(const char*& next, const char* end, std::uint64_t& number) {
  const char* first = next;
  for (; next != end && Is_Digit(*next); ++next) {
    number = number * 10 + static_cast<unsigned>(*next - '0');
  }
  return static_cast<int>(next - first);
}

inline std::uint64_t Without_Last_Digits(std::uint64_t number, int count, bool round) {
  const std::uint64_t unit = Power_Of_Ten(count);
  return number / unit + (round && number % unit >= unit / 2 ? 1 : 0);
}

// Writes the last digit of `number` before `next`, and removes it.
inline void Write_Digit(char*& next, std::uint64_t& number) {
  *--next = static_cast<char>('0' + number % 10);
  number /= 10;
}

inline bool Is_Plain_Item(const ItemDesc& item) {
  constexpr std::uint16_t kSpecialLooks =
      kDisplayBlankWhenZero | kDisplayZeroPlaceholder | kDisplayLeft | kDisplayCentred;
  return item.type == ValueType::NumericText && !item.HasImpliedPoint() &&
         !item.HasDisplayFlag(kSpecialLooks) && item.digits > 0 &&
         item.length ==
             Make_Decimal_Desc(item.digits, item.decimals, item.HasSignPosition()).length;
}

}  // namespace plain_amount

inline bool Try_Read_Plain_Amount(std::string_view value, const ItemDesc& item, Decimal& out) {
  using namespace plain_amount;
  if (item.type != ValueType::NumericText || item.HasImpliedPoint()) return false;
  const char* next = value.data();
  const char* end = next + std::min<std::size_t>(value.size(), item.length);
  const bool negative = next != end && *next == '-';
  next = Past_Blanks(negative ? next + 1 : next, end);

  std::uint64_t magnitude = 0;
  const int digits = Read_Digits(next, end, magnitude);
  if (next != end && *next == '.') ++next;
  const int decimals = Read_Digits(next, end, magnitude);
  if ((next != end && *next != '\0') || digits + decimals > kDigitsIn64Bits ||
      digits > decimalShape.digits || decimals > decimalShape.decimals) {
    return false;
  }
  out = {
      .magnitude = magnitude, .scale = static_cast<std::uint8_t>(decimals), .negative = negative};
  return true;
}

inline bool Try_Write_Plain_Amount(std::span<char> out, const Decimal& number, int workingDecimals,
                                   const ItemDesc& item) {
  using namespace plain_amount;
  int scale = number.scale;
  if (!Is_Plain_Item(item) || out.size() < item.length || number.overflowed ||
      !Fits_64_Bits(number.magnitude) || scale > kDigitsIn64Bits || workingDecimals < 0 ||
      (workingDecimals >= scale && number.guardDigits != 0) ||
      (number.negative && !item.HasSignPosition())) {
    return false;
  }
  auto rest = static_cast<std::uint64_t>(number.magnitude);
  if (scale > workingDecimals) {
    rest = Without_Last_Digits(rest, scale - workingDecimals, true);
    scale = workingDecimals;
  }
  if (scale > item.decimals) {
    rest = Without_Last_Digits(rest, scale - item.decimals, Is_Rounding_On());
    scale = item.decimals;
  }
  const int digits = std::min<int>(item.digits, decimalShape.digits);
  if (rest >= kPowersOfTen[std::min(digits + scale, kDigitsIn128Bits)]) return false;

  std::memset(out.data(), ' ', item.length);
  if (number.negative && rest != 0) out.front() = '-';
  char* next = out.data() + item.length;
  if (item.decimals > 0) {
    for (int i = scale; i < item.decimals; ++i) *--next = '0';
    for (int i = 0; i < scale; ++i) Write_Digit(next, rest);
    *--next = '.';
    Write_Digit(next, rest);
  }
  while (rest != 0) Write_Digit(next, rest);
  return true;
}

}  // namespace kiv
