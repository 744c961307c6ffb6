// The three process-wide tables. Programs clear one, append its rows one call at a time, and then
// call the exports that read it.
#pragma once

#include <span>

namespace kiv::finlib {

// A row of TABLA_DESARROLLO, the development table of an instrument.
struct CashFlow {
  double flow = 0;
  double amortisation = 0;
  double term = 0;   // time to the flow
  double term2 = 0;  // the basis of `term`, for periodic rates
};

// A row of CUPONES_CAPITAL.
struct Coupon {
  double date = 0;     // YYYYMMDD
  double capital = 0;  // outstanding in the period that ends on the date
};

// A row of TASAS_FORMULA_DE_CALCULO.
struct WeightedRate {
  double rate = 0;
  double weight = 0;
};

// The rows in the order in which they were appended.
std::span<const CashFlow> Cash_Flows();
std::span<const Coupon> Coupons();
std::span<const WeightedRate> Formula_Rates();

}  // namespace kiv::finlib
