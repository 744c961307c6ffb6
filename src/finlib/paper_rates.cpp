// Short-term paper ("TIPO_1") without a coupon: conversions between its price, its simple rate
// (REND, CORTO_PLAZO), its effective rate (RENT, TEA, LARGO_PLAZO) and its discount (DCTO).
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/quotes.h"

namespace kiv::finlib {
namespace {

// A month is 30 days whatever the basis.
constexpr double kDaysPerMonth = 30;
// Just above -100, where the base of the compound growth reaches zero; below that, a fractional
// power is not a number.
constexpr double kLowestEffectiveRate = -99.999;

}  // namespace

// Nominal plus simple interest, in the scale of the nominal: 1000 at 6% for 90 days of 360 gives
// 1015.
FINLIB_EXPORT(VALOR_A_NEGOCIAR_TIPO_1, double unit, double nominal, double rate, double days,
              double basis) {
  return nominal * (rate / unit) / 100 * days / basis + nominal;
}

FINLIB_EXPORT(VALOR_A_NEGOCIAR_TIPO_1_EX, double unit, double nominal, double rate, double days,
              double basis, double factor) {
  return formula::VALOR_A_NEGOCIAR_TIPO_1(unit, nominal, rate, days, basis) * factor;
}

// Undoes VALOR_A_NEGOCIAR_TIPO_1: 1015 at 6% for 90 days of 360 goes back to 1000.
FINLIB_EXPORT(VALOR_NOMINAL_TIPO_1_EX, double unit, double value, double rate, double days,
              double basis) {
  return value / Simple_Growth(rate / unit, days, basis);
}

// The rate is already effective, so it goes back untouched, still in the unit.
FINLIB_EXPORT(TEA_LARGO_PLAZO_TIPO_1, double /*unused*/, double effectiveRate) {
  return effectiveRate;
}

// Raises the growth of the term to the number of terms in a year: 20% simple for 180 days of 360
// grows to 1.1, and 1.1 squared gives 21%. Zero days must leave early, because basis / days is the
// exponent.
FINLIB_EXPORT(TEA_CORTO_PLAZO_TIPO_1, double unit, double simpleRate, double days, double basis) {
  if (days == 0) return 0;
  const double growth = Simple_Growth(simpleRate / unit, days, basis);
  return Quote(100 * (std::pow(growth, basis / days) - 1), unit);
}

// The way back from TEA_CORTO_PLAZO_TIPO_1: 21% effective for 180 days of 360 gives 20% simple.
FINLIB_EXPORT(REND_CORTO_PLAZO_TIPO_1, double unit, double effectiveRate, double days,
              double basis) {
  if (days == 0) return 0;
  const double growth = Compound_Growth(effectiveRate / unit, days, basis);
  return Quote((growth - 1) * (basis / days) * 100, unit);
}

// The rate for 30 days that compounds to the effective one. It does not pass through Quote, so
// large results are not turned into 0.
FINLIB_EXPORT(TERM_LARGO_PLAZO_TIPO_1, double unit, double effectiveRate, double basis) {
  return (Compound_Growth(effectiveRate / unit, kDaysPerMonth, basis) - 1) * unit * 100;
}

// The days matter here, because a simple rate implies a different compounding for each term: 12%
// for 60 days of 360 grows to 1.02, whose square root gives about 0.995% a month.
FINLIB_EXPORT(TERM_CORTO_PLAZO_TIPO_1, double unit, double simpleRate, double days, double basis) {
  const double growth = Simple_Growth(simpleRate / unit, days, basis);
  return (std::pow(growth, kDaysPerMonth / days) - 1) * unit * 100;
}

// Price per 100 paid at the end: 21% for 180 days of 360 gives 100 / 1.1, about 90.91, then scaled
// by the unit.
FINLIB_EXPORT(PRECIO_LARGO_PLAZO_TIPO_1, double unit, double effectiveYield, double days,
              double basis) {
  return 100 / Compound_Growth(effectiveYield / unit, days, basis) * unit;
}

// Same price from a simple yield: 20% for 180 days of 360 also gives about 90.91.
FINLIB_EXPORT(PRECIO_CORTO_PLAZO_TIPO_1, double unit, double simpleYield, double days,
              double basis) {
  return 100 / Simple_Growth(simpleYield / unit, days, basis) * unit;
}

// Solves PRECIO_LARGO_PLAZO_TIPO_1 for the yield: 100 / price is the growth of the term, which
// basis / days then annualises.
FINLIB_EXPORT(ENCONTRAR_RENT_PARA_PRECIO, double unit, double price, double days, double basis) {
  return Quote(100 * (std::pow(100 / (price / unit), basis / days) - 1), unit);
}

FINLIB_EXPORT(ENCONTRAR_RENT_PARA_PRECIO_ERR, double unit, double price, double days,
              double basis) {
  return price == 0 ? 0 : formula::ENCONTRAR_RENT_PARA_PRECIO(unit, price, days, basis);
}

// The discount is taken from the final 100, not from the price: 8% for 90 days of 360 gives 98.
FINLIB_EXPORT(ENCONTRAR_PRECIO_PARA_DCTO, double unit, double discount, double days, double basis) {
  return (100 - discount / unit * days / basis) * unit;
}

// Inverse of ENCONTRAR_PRECIO_PARA_DCTO: a price of 98 for 90 days of 360 gives back 8%.
FINLIB_EXPORT(ENCONTRAR_DCTO_PARA_PRECIO, double unit, double price, double days, double basis) {
  return Quote((100 - price / unit) * basis / days, unit);
}

// Same quantity as REND_CORTO_PLAZO_TIPO_1, but multiplied and divided in another order and
// without the test for zero days.
FINLIB_EXPORT(CALCULAR_REND_CON_RENT_ERR, double unit, double effectiveRate, double days,
              double basis) {
  const double growth = Compound_Growth(effectiveRate / unit, days, basis);
  return Quote((growth - 1) * basis / days * 100, unit);
}

// Answers 0 for rates under the limit, -100% included, before any power is taken.
FINLIB_EXPORT(CALCULAR_REND_CON_RENT_2, double unit, double effectiveRate, double days,
              double basis) {
  if (effectiveRate / unit < kLowestEffectiveRate) return 0;
  return formula::CALCULAR_REND_CON_RENT_ERR(unit, effectiveRate, days, basis);
}

// Simple yield from one price to another. The unit cancels between them: from 80 to 100 in 180
// days of 360 is 0.25 * 2 * 100 = 50%.
FINLIB_EXPORT(CALCULAR_RENT_CON_PRECIO_TIPO_1_EX_IN, double unit, double finalPrice, double price,
              double days, double basis) {
  return Quote((finalPrice / unit / (price / unit) - 1) * basis / days * 100, unit);
}

// Inverse of the export above: 100 at 50% for 180 days of 360 gives 80.
FINLIB_EXPORT(CALCULAR_PRECIO_CON_RENT_TIPO_1_EX_IN, double unit, double finalPrice, double rate,
              double days, double basis) {
  return Quote(finalPrice / unit / Simple_Growth(rate / unit, days, basis), unit);
}

}  // namespace kiv::finlib
