#pragma once

#include <cstdint>

namespace kiv::finlib {

// How each discounted flow is cut or rounded: the arguments of Truncate_Decimals.
struct Precision {
  int32_t mode;
  int32_t decimals;
};

// The development table discounted at an effective annual rate, with each flow and then the sum
// brought to the precision. Always within 0 to 9999, unless it is not a number.
double Present_Value_Truncated(double percent, double basis, Precision precision);

// The share of a coupon period that has yet to run.
inline double Unexpired_Share(double daysRun, double periodDays) {
  return (periodDays - daysRun) / periodDays;
}

}  // namespace kiv::finlib
