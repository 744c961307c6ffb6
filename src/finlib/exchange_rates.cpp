// Forward exchange prices and the interest rates they imply. No value here is in a unit.
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/quotes.h"

namespace kiv::finlib {
namespace {

constexpr double kBasis = 360;
constexpr double kHighestImpliedRate = 1000;

// With this selector the adjustment is in price points; with any other, in percent a year.
constexpr double kAdjustmentInPoints = 59;

// The annual percentage of a growth over one year, or 0 when it is absurd.
double Implied_Rate(double yearlyGrowth) {
  const double percent = 100 * (yearlyGrowth - 1);
  return percent > kHighestImpliedRate ? 0 : percent;
}

double Local_Rate(double spot, double forwardPoints, double adjustment, double days,
                  double foreignRate, double selector) {
  if (foreignRate == 0 || spot == 0 || days == 0) return 0;
  const double adjustedSpot = selector == kAdjustmentInPoints
                                  ? spot + adjustment
                                  : Simple_Growth(adjustment, days, kBasis) * spot;
  const double depreciation = (spot + forwardPoints) / adjustedSpot;
  return Implied_Rate((1 + foreignRate / 100) * std::pow(depreciation, kBasis / days));
}

double Forward_Price(double spot, double localRate, double foreignRate, double adjustment,
                     double days, double selector) {
  const double carry =
      Compound_Growth(localRate, days, kBasis) / Compound_Growth(foreignRate, days, kBasis);
  if (selector == kAdjustmentInPoints) return carry * (spot + adjustment);
  return Simple_Growth(adjustment, days, kBasis) * (carry * spot);
}

}  // namespace

// The bid ("demanda") lowers the spot price by the adjustment; the offer raises it.
FINLIB_EXPORT(TASA_MONEDA_LOCAL_D, double spot, double forwardPoints, double adjustment,
              double days, double foreignRate, double selector) {
  return Local_Rate(spot, forwardPoints, -adjustment, days, foreignRate, selector);
}

FINLIB_EXPORT(TASA_MONEDA_LOCAL_O, double spot, double forwardPoints, double adjustment,
              double days, double foreignRate, double selector) {
  return Local_Rate(spot, forwardPoints, adjustment, days, foreignRate, selector);
}

FINLIB_EXPORT(DIFERENCIAL, double spot, double forwardPoints, double days) {
  if (spot == 0 || days == 0) return 0;
  return Implied_Rate(std::pow((spot + forwardPoints) / spot, kBasis / days));
}

FINLIB_EXPORT(PRECIO_DOLAR_FORWARD_COMPRA, double spot, double localRate, double foreignRate,
              double adjustment, double days, double selector) {
  return Forward_Price(spot, localRate, foreignRate, -adjustment, days, selector);
}

FINLIB_EXPORT(PRECIO_DOLAR_FORWARD_VENTA, double spot, double localRate, double foreignRate,
              double adjustment, double days, double selector) {
  return Forward_Price(spot, localRate, foreignRate, adjustment, days, selector);
}

}  // namespace kiv::finlib
