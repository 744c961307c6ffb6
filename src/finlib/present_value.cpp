// Values of the development table at a given rate.
#include "finlib/present_value.h"

#include <algorithm>
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/quotes.h"
#include "finlib/rounding.h"
#include "finlib/tables.h"

namespace kiv::finlib {
namespace {

// The ceiling applies to whatever scale the caller clamps in: VALOR_ACTUAL_CON_TABLA clamps a sum
// already divided by 100, the others a percentage.
constexpr double kLargestPresentValue = 9999;

// Negative totals become 0.
double Clamp_Present_Value(double value) { return std::clamp(value, 0.0, kLargestPresentValue); }

// At -100 or below, the base of Compound_Growth is zero or negative. Not-a-number fails the
// comparison too.
bool Can_Discount_At(double percent) { return percent > -100; }

// One column of the table, discounted and divided by 100.
double Discounted_Column(double CashFlow::*column, double percent, double basis) {
  double sum = 0;
  for (const CashFlow& row : Cash_Flows()) {
    sum += row.*column / 100 / Compound_Growth(percent, row.term, basis);
  }
  return sum;
}

// Cuts each discounted flow before adding it, which differs from cutting the total: at a zero
// rate, three flows of 1.239 cut to two decimals add up to 3.69, not 3.71.
double Sum_Of_Truncated_Flows(double percent, double basis, Precision precision) {
  if (!Can_Discount_At(percent)) return 0;
  double sum = 0;
  for (const CashFlow& row : Cash_Flows()) {
    // Dividing by 100 and multiplying back can alter the last bit. The cut that follows looks at
    // the exact double, so simplifying this could change a kept decimal.
    const double discounted = 100 * (row.flow / 100 / Compound_Growth(percent, row.term, basis));
    sum += Truncate_Decimals(precision.mode, precision.decimals, discounted);
  }
  return sum;
}

// The flows discounted at a rate for each period and divided by 100. `periodsTo` takes a row and
// its position.
template <typename Periods>
double Discounted_By_Periods(double periodPercent, double redemption, Periods periodsTo) {
  const auto rows = Cash_Flows();
  double sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // The redemption is paid with the last flow. An empty table has no last row, so the redemption
    // is then not counted and the sum is 0.
    const double flow = i + 1 == rows.size() ? rows[i].flow + redemption : rows[i].flow;
    sum +=
        flow / 100 / std::pow(1 + periodPercent / 100, periodsTo(rows[i], static_cast<double>(i)));
  }
  return sum;
}

// What 1 paid at the end of each period is worth today, with as many periods as the table has
// rows. The contents of the rows are not read; at a zero rate the result is the row count.
double Annuity_Factor_Sum(double percent, double periodsPerYear) {
  double sum = 0;
  for (size_t period = 1; period <= Cash_Flows().size(); ++period) {
    sum += 1 / std::pow(1 + percent / 100 / periodsPerYear, static_cast<double>(period));
  }
  return sum;
}

// Each term is discounted by what the terms before it have left. 0 when an input is missing.
double Bootstrap_Sum(double rate, double enabled, double termFactor, double factor, double amount,
                     double basis) {
  const bool complete = enabled != 0 && rate > 0 && termFactor > 0 && amount != 0 && factor != 0;
  if (!complete) return 0;
  double sum = 0;
  for (const CashFlow& row : Cash_Flows()) {
    const double accrual = row.term / basis / 100;
    // 1 - rate * sum is what the earlier coupons leave of 1, so sum must be read before this term
    // joins it. With rate 5, termFactor 1 and two rows of 360 days on 360, accrual is 0.01: the
    // first term is 0.01 / 1.05 = 0.009524, the second 0.01 * 0.952381 / 1.05 = 0.009070.
    sum += termFactor * accrual / ((1 + rate * accrual) / (1 - rate * sum));
  }
  return sum;
}

}  // namespace

// StepwiseSearch calls this for its trial rates. The clamp comes after the last cut, so the cut
// cannot move the result off a limit.
double Present_Value_Truncated(double percent, double basis, Precision precision) {
  const double sum = Sum_Of_Truncated_Flows(percent, basis, precision);
  return Clamp_Present_Value(Truncate_Decimals(precision.mode, precision.decimals, sum));
}

// Here the unit scales only the result.
FINLIB_EXPORT(VALOR_ACTUAL, double unit, double amount, double rate, double /*unused*/, double days,
              double basis) {
  // The rate is a plain percentage. An amount of 110 at 10% for a full year is worth 100, returned
  // times the unit.
  return amount / 100 / Compound_Growth(rate, days, basis) * unit * 100;
}

FINLIB_EXPORT(VALOR_ACTUAL_CON_TABLA, double unit, double rate, double basis) {
  const double percent = rate / unit;
  const double sum =
      Can_Discount_At(percent) ? Discounted_Column(&CashFlow::flow, percent, basis) : 0;
  // Clamped before the factor of 100, so the ceiling stands for 9999 times par here, not 9999
  // percent.
  return 100 * unit * Clamp_Present_Value(sum);
}

// The flows are cut but their total is not cut again, unlike in Present_Value_Truncated, so the
// two can differ in the last bits.
FINLIB_EXPORT(VALOR_ACTUAL_CON_TABLA_IC, double unit, double rate, double basis, double mode,
              double decimals) {
  const Precision precision{Integer_Part(mode), Integer_Part(decimals)};
  return Clamp_Present_Value(Sum_Of_Truncated_Flows(rate / unit, basis, precision)) * unit;
}

// Discounts repayments of capital only. Rows appended without an amortisation hold 0 there and add
// nothing. The result is not clamped.
FINLIB_EXPORT(VALOR_ACTUAL_CON_TABLA_PH, double unit, double rate, double basis) {
  return 100 * unit * Discounted_Column(&CashFlow::amortisation, rate / unit, basis);
}

// In these two the redemption, which joins the last flow, is not in the unit.
FINLIB_EXPORT(VALOR_ACTUAL_CON_TABLA_DO, double unit, double rate, double periodsPerYear,
              double redemption) {
  const auto periodsTo = [&](const CashFlow& row, double /*position*/) {
    // Turns time into coupon periods: term 180 on basis 360 with two periods a year is 1. The rows
    // need a nonzero term2, which only ACTUALIZAR_TABLA_DESARROLLO_EX fills in.
    return row.term * periodsPerYear / row.term2;
  };
  return 100 * unit * Discounted_By_Periods(rate / periodsPerYear / unit, redemption, periodsTo);
}

// Flows fall one period apart after the current coupon; their terms are not read. With 45 of 180
// days run, the exponents are 0.75, 1.75, 2.75 and so on.
FINLIB_EXPORT(VALOR_ACTUAL_CON_TABLA_BCRD, double unit, double rate, double periodsPerYear,
              double redemption, double daysRun, double periodDays) {
  const double firstPeriod = Unexpired_Share(daysRun, periodDays);
  const auto periodsTo = [&](const CashFlow& /*row*/, double position) {
    return position + firstPeriod;
  };
  return 100 * unit * Discounted_By_Periods(rate / periodsPerYear / unit, redemption, periodsTo);
}

FINLIB_EXPORT(CALCULAR_FACTOR_AJUSTE_CUPON_BCRD, double unit, double daysRun, double periodDays) {
  return Unexpired_Share(daysRun, periodDays) * unit;
}

// Both inputs are in the unit, so each is divided once and the product is scaled back once.
FINLIB_EXPORT(CALCULAR_REAJUSTE_CUPON_BCRD, double unit, double coupon, double factor) {
  return coupon / unit * (factor / unit) * unit;
}

// The table gives only the number of coupons and the days to the first.
FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_2_EX_BON_PE, double unit, double nominal, double couponRate,
              double yield, double periodsPerYear, double periodDays, double redemptionPrice) {
  const auto rows = Cash_Flows();
  // front() may not be called on an empty span.
  const double daysToCoupon = rows.empty() ? 0 : rows.front().term;
  const double redemption = redemptionPrice / unit / 100 * nominal;
  // The coupon is reckoned on the redemption amount, not on the nominal: nominal 1000 redeemed at
  // 105% is 1050, so 6% in two payments a year gives 31.5 each.
  const double coupon = redemption * (couponRate / unit) / 100 / periodsPerYear;
  const double growth =
      std::pow(1 + yield / unit / 100 / periodsPerYear, static_cast<double>(rows.size()));
  // The part of the coupon period already run: with 45 of 180 days left, three quarters of a
  // coupon is added to a value discounted over whole periods.
  const double accrued = (1 - daysToCoupon / periodDays) * coupon;
  return accrued +
         (redemption / growth + Annuity_Factor_Sum(yield / unit, periodsPerYear) * coupon);
}

// A zero sum means a missing input or an empty table, and must be caught before the division.
FINLIB_EXPORT(CALCULAR_MONTO_CON_MONEDA_LOCAL, double rate, double enabled, double termFactor,
              double factor, double amount, double basis) {
  const double sum = Bootstrap_Sum(rate, enabled, termFactor, factor, amount, basis);
  return sum == 0 ? 0 : amount * factor / sum * 100;
}

FINLIB_EXPORT(ENCONTRAR_DV01_PARA_MONTO_MONEDA_LOCAL, double rate, double enabled,
              double termFactor, double factor, double amount, double basis) {
  const double sum = Bootstrap_Sum(rate, enabled, termFactor, factor, amount, basis);
  // Bootstrap_Sum gives 0 when factor is 0, so this test also guards the division by factor.
  return sum == 0 ? 0 : amount / factor * sum / 100;
}

}  // namespace kiv::finlib
