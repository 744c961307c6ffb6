// Interest over a given number of days on a capital that does not change.
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/quotes.h"

namespace kiv::finlib {
namespace {

// The one unit of the DCV export, which takes no unit argument.
constexpr double kDcvUnit = 1e9;

// Nominal and rate both arrive in the unit and are each divided by it once; the result is left out
// of the unit. With unit 100, nominal 100000, rate 600, 90 days and basis 360 it gives 1000 * 6 /
// 100 * 90 / 360 = 15.
double Accrued_On_Nominal(double unit, double nominal, double rate, double days, double basis) {
  return nominal / unit * (rate / unit) / 100 * days / basis;
}

// The same quantity as Accrued_On_Nominal, rounded in another order.
double Accrued_Interest(double unit, double nominal, double rate, double days, double basis) {
  // Runs strictly left to right, so the last bits can differ from those of the other helper.
  // Merging the two would change results slightly.
  return nominal / unit * rate / unit / 100 * days / basis;
}

}  // namespace

// Only the capital is in the unit here: the rate is a plain percentage and the result is not
// scaled back.
FINLIB_EXPORT(MONTO_INTERESES, double unit, double capital, double days, double rate, double basis,
              double factor) {
  return capital / unit * rate / 100 * days / basis * factor;
}

// The price is a plain percentage of the nominal, not in the unit: interest of 15 at a price of 98
// gives 14.7.
FINLIB_EXPORT(MONTO_INTERESES_DEVENGADOS_TIPO_2, double unit, double price, double nominal,
              double rate, double days, double basis) {
  return Accrued_On_Nominal(unit, nominal, rate, days, basis) * price / 100;
}

FINLIB_EXPORT(MONTO_INTERESES_DEVENGADOS_TIPO_2_EX, double unit, double price, double nominal,
              double rate, double days, double basis, double factor) {
  return Accrued_On_Nominal(unit, nominal, rate, days, basis) * price / 100 * factor;
}

// The factor comes as a fraction, multiplied before it is divided, so the caller need not round it
// first.
FINLIB_EXPORT(MONTO_INTERESES_DEVENGADOS_TIPO_2_EXP, double unit, double price, double nominal,
              double rate, double days, double basis, double numerator, double denominator) {
  return Accrued_On_Nominal(unit, nominal, rate, days, basis) * numerator / denominator * price /
         100;
}

FINLIB_EXPORT(MONTO_INTERESES_DEVENGADOS_TIPO_2_DCV, double price, double nominal, double rate,
              double days, double basis) {
  return Accrued_On_Nominal(kDcvUnit, nominal, rate, days, basis) * price / 100;
}

// Unlike the MONTO exports, this one puts the result back in the unit.
FINLIB_EXPORT(INTERESES_DEVENGADOS_TIPO_2, double unit, double nominal, double rate, double days,
              double basis) {
  return Accrued_Interest(unit, nominal, rate, days, basis) * unit;
}
FINLIB_ALIAS(INTERESES_DEVENGADOS_TIPO_2_EX, INTERESES_DEVENGADOS_TIPO_2)

FINLIB_EXPORT(INTERESES_DEVENGADOS_TIPO_2_EXP, double unit, double nominal, double rate,
              double days, double basis, double numerator, double denominator) {
  return Accrued_Interest(unit, nominal, rate, days, basis) * numerator / denominator * unit;
}

// A fraction of the capital, neither a percentage nor in the unit: rate 600 with unit 100 for 90
// days of 360 gives 0.015.
FINLIB_EXPORT(INTERESES_PERIODO_IN, double unit, double rate, double days, double basis) {
  return rate / unit / 100 * days / basis;
}

// The amount is used as it comes, so the result has the scale of the amount.
FINLIB_EXPORT(INTERESES_PERIODO, double unit, double rate, double days, double amount,
              double basis) {
  return formula::INTERESES_PERIODO_IN(unit, rate, days, basis) * amount;
}

// Takes a share of the rate before compounding. Both are in the unit: with unit 100, rate 1000 and
// percentOfRate 5000 mean 50% of 10%, so 5% is compounded.
FINLIB_EXPORT(INTERESES_PERIODO_TASA_EFECTIVA, double unit, double rate, double percentOfRate,
              double days, double basis) {
  const double effectiveRate = rate / unit / 100 * percentOfRate / unit;
  return 100 * (Compound_Growth(effectiveRate, days, basis) - 1) * unit;
}

// Compounded interest on the nominal, which is not divided by the unit and so sets the scale of
// the result.
FINLIB_EXPORT(INTERESES_CORRIDOS_BONO, double unit, double effectiveRate, double nominal,
              double days, double basis) {
  return (Compound_Growth(effectiveRate / unit, days, basis) - 1) * nominal;
}

// Restates compounded growth as a simple annual percentage, out of the unit: 21% for 180 days of
// 360 grows to 1.1, and 0.1 / 0.5 * 100 is 20. Days must not be zero, since they end up in the
// divisor.
FINLIB_EXPORT(INTERES_BONO, double unit, double effectiveRate, double days, double basis) {
  return (Compound_Growth(effectiveRate / unit, days, basis) - 1) / (days / basis) * 100;
}

// The percentage still outstanding, in the unit. Both amounts must share one scale, which then
// cancels: 250 of 1000 gives 25 times the unit.
FINLIB_EXPORT(SALDO_AMORTIZAR, double unit, double outstanding, double initial) {
  return 100 * outstanding / initial * unit;
}

}  // namespace kiv::finlib
