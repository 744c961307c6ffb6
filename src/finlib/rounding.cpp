/*
 * Brings doubles to a number of decimals, or to a whole number. Decimals are handled by writing
 * the value as text, keeping the wanted digits and reading them back; whole numbers are handled
 * arithmetically.
 */
#include "finlib/rounding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace kiv::finlib {
namespace {

// Cutting writes more digits than it keeps, so that the rounding of the text does not reach them:
// 2.999 cut to two decimals gives 2.99.
constexpr int kDecimalsBeforeCutting = 20;
constexpr int kMostDecimals = 100;
constexpr size_t kLongestText = 127;

}  // namespace

double Truncate_Decimals(int32_t mode, int32_t decimals, double value) {
  decimals = std::clamp(decimals, 0, kMostDecimals);
  const int precision = mode == kRoundingMode ? decimals : kDecimalsBeforeCutting;

  std::array<char, kLongestText> buffer;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, precision);
  if (error != std::errc()) return value;  // too large to have digits at those decimals

  const std::string_view text(buffer.data(), end);
  const size_t point = text.find('.');
  // Rounding to no decimals writes no point, and the value goes back as it came.
  if (point == std::string_view::npos) return value;

  const std::string_view kept = text.substr(0, point + 1 + static_cast<size_t>(decimals));
  std::from_chars(kept.data(), kept.data() + kept.size(), value);
  return value;
}

double Round_Half_Away(double value) {
  double whole = 0;
  const double fraction = std::modf(value, &whole);
  return fraction >= 0.5 ? whole + 1 : whole;
}

// Not-a-number fails the comparison and gives 0, so the cast sees only values in range.
int32_t Integer_Part(double value) {
  return std::abs(value) <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(value) : 0;
}

}  // namespace kiv::finlib
