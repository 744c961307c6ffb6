// What most formulas share. Programs pass rates, prices and amounts multiplied by a "unit", so
// that integer items can carry decimals; rates and prices are percentages.
#pragma once

#include <cmath>

namespace kiv::finlib {

inline constexpr double kLargestQuote = 999;

// False for not-a-number, which therefore reaches the caller.
inline bool Is_Absurd_Quote(double percent) { return std::abs(percent) > kLargestQuote; }

// A rate or price in the caller's unit, or 0 when it is absurd.
inline double Quote(double percent, double unit) {
  return Is_Absurd_Quote(percent) ? 0 : percent * unit;
}

// What 1 grows to in `days` at an effective annual rate.
inline double Compound_Growth(double percent, double days, double basis) {
  return std::pow(1 + percent / 100, days / basis);
}

// What 1 grows to in `days` at a simple annual rate.
inline double Simple_Growth(double percent, double days, double basis) {
  return 1 + percent / 100 * days / basis;
}

}  // namespace kiv::finlib
