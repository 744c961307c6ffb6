// Amounts sized by the modified duration of a bond whose coupon equals its yield.
#include <cmath>
#include <optional>

#include "finlib/calling_form.h"

namespace kiv::finlib {
namespace {

constexpr double kLargestCount = 65535;
constexpr double kAmountAsPassed = 2;  // any other amount form is divided by the price
constexpr double kResultInThousands = 1;

constexpr double kSwapCouponsPerYear = 2;
constexpr double kSwapPeriodDays = 180;
constexpr double kSwapYearDays = 365;

struct Schedule {
  double couponsPerYear;
  double periodDays;  // a whole number
  double yearDays;
};

// NaN fails both comparisons and so is no count.
bool Is_Count(double whole) { return whole >= 0 && whole <= kLargestCount; }

std::optional<int> Whole_Periods(double days, double periodDays) {
  const bool withoutCoupons = periodDays == 0 || !std::isfinite(periodDays);
  // Zero coupons per year make the period infinite or NaN. Answering 0 periods sends such paper to
  // the single-payment branch of Modified_Duration.
  if (withoutCoupons) return 0;
  const double periods = std::trunc(days / periodDays);
  // Must come before the cast, because converting a double that does not fit an int is undefined.
  if (!Is_Count(periodDays) || !Is_Count(periods)) return std::nullopt;
  return static_cast<int>(periods);
}

double Par_Bond_Duration(double yield, double couponsPerYear, int periods) {
  const double coupon = yield / couponsPerYear;
  const double growth = 1 + yield / 100 / couponsPerYear;
  double weightedYears = 0;
  double years = 0;
  for (int period = 1; period <= periods; ++period) {
    // The last flow also repays the principal.
    const double flow = period == periods ? 100 + coupon : coupon;
    years += 1 / couponsPerYear;
    weightedYears += flow / 100 / std::pow(growth, period) * years;
  }
  // Because the coupon equals the yield, the flows are worth exactly 1 per 1 of nominal, so no
  // division by price is needed. Dividing by one period's growth makes the duration modified.
  // Yield 8 with two half-yearly periods gives about 0.981 / 1.04 = 0.943.
  return weightedYears / growth;
}

std::optional<double> Modified_Duration(double yield, double days, const Schedule& schedule) {
  const bool priced = days != 0 && yield > 0;
  // No duration for zero days or a yield that is zero, negative or NaN; the exports then return 0.
  if (!priced) return std::nullopt;
  const auto periods = Whole_Periods(days, schedule.periodDays);
  if (!periods) return std::nullopt;
  // With at most one whole period the paper is a single payment, discounted at the yearly yield:
  // 73 of 365 days at 25 percent give 0.2 * 0.8 = 0.16.
  if (*periods <= 1) return days / schedule.yearDays * (1 / (yield / 100 + 1));
  return Par_Bond_Duration(yield, schedule.couponsPerYear, *periods);
}

double Amount_In_Form(double amount, double amountForm, double price) {
  return amountForm == kAmountAsPassed ? amount : amount / price;
}

}  // namespace

FINLIB_EXPORT(CALCULAR_MONTO_CON_MDURATION, double yield, double days, double price, double amount,
              double amountForm, double resultForm, double couponsPerYear, double yearDays) {
  // Truncation keeps the period whole: 365 / 2 becomes 182.
  const Schedule schedule{couponsPerYear, std::trunc(yearDays / couponsPerYear), yearDays};
  const auto duration = Modified_Duration(yield, days, schedule);
  if (!duration) return 0;
  amount = Amount_In_Form(amount, amountForm, price);
  // Works out to a thousandth of the plain result: amount 1000, duration 2 and price 100 give 25 *
  // (1000 / 500) = 50, against 50000 below.
  if (resultForm == kResultInThousands) return 25 * (amount / (25000 * *duration / price));
  return amount / (*duration / price);
}

FINLIB_EXPORT(AMOUNT_OF_CRS_TO_INR_USD, double yield, double days, double price, double amount,
              double amountForm) {
  const auto duration =
      Modified_Duration(yield, days, {kSwapCouponsPerYear, kSwapPeriodDays, kSwapYearDays});
  if (!duration) return 0;
  // Runs the other way, from amount to duration-weighted value: 50 * 2 * 1000 / 100 = 1000.
  return Amount_In_Form(amount, amountForm, price) * *duration * 1000 / price;
}

}  // namespace kiv::finlib
