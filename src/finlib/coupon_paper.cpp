// Short-term paper ("TIPO_1") that pays one coupon at maturity.
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/quotes.h"

namespace kiv::finlib {
namespace {

// The coupon is simple interest added to the nominal: 1000 at 6 percent for 180 days on basis 360
// becomes 1030. The rate must come without the unit, so callers divide it out first where it has
// one.
double Nominal_With_Coupon(double nominal, double couponRate, double couponDays, double basis) {
  return nominal * couponRate / 100 * couponDays / basis + nominal;
}

// Paper that has a coupon rate but no coupon days is valued at nothing.
double Value_At_Maturity(double nominal, double couponRate, double couponDays, double basis) {
  // Tested before the days, so that paper with neither coupon rate nor coupon days is still worth
  // its nominal.
  if (couponRate == 0) return nominal;
  if (couponDays == 0) return 0;
  return Nominal_With_Coupon(nominal, couponRate, couponDays, basis);
}

// For formulas whose result is a ratio to the nominal: a nominal of zero, or one left out, would
// divide zero by zero, while 1 gives the same ratio as any other size.
double Nominal_Or_One(double nominal) { return nominal == 0 ? 1 : nominal; }

double Yield_From_Discount(double discount, double days, double basis, double nominal,
                           double couponRate, double couponDays) {
  const double redemption = Nominal_With_Coupon(nominal, couponRate, couponDays, basis);
  // Simple discount off the redemption value. Without a coupon, a discount of 10 over 180 days on
  // basis 360 leaves 0.95, and the yield on that cost is (1 / 0.95 - 1) * 2 * 100, about 10.53.
  const double discountFactor = 1 - days * discount / 100 / basis;
  return (basis * redemption / discountFactor - basis * nominal) / (days * nominal) * 100;
}

// The CALCULAR_…_EX family divides by 100 before it divides by the unit.
double Fraction(double percent, double unit) { return percent / 100 / unit; }

// Redemption per 1 of nominal, with the coupon running over the same days as the paper: rate 6,
// unit 1, 180 days and basis 360 give 1.03. That is why the formulas built on it take neither
// nominal nor coupon days.
double Redemption_Factor(double unit, double couponRate, double days, double basis) {
  return 1 + Fraction(couponRate, unit) * days / basis;
}

}  // namespace

FINLIB_EXPORT(DESCUENTO_TIPO_1, double unit, double yield, double days, double basis,
              double nominal, double couponRate, double couponDays) {
  nominal = Nominal_Or_One(nominal);
  const double redemption = Nominal_With_Coupon(nominal, couponRate / unit, couponDays, basis);
  // Present value per 1 of nominal at a simple yield, with both sides multiplied by the basis.
  // Without a coupon, a yield of 10 over 180 days on basis 360 gives 1 / 1.05, and the discount
  // below is about 9.52.
  const double price = basis * redemption / (days * nominal * yield / unit / 100 + basis * nominal);
  return basis / days * (1 - price) * 100 * unit;
}
FINLIB_ALIAS(DESCUENTO_TIPO_1_EX, DESCUENTO_TIPO_1)

// Here the unit scales only the result.
FINLIB_EXPORT(RENDIMIENTO_TIPO_1, double unit, double discount, double days, double basis,
              double nominal, double couponRate, double couponDays) {
  return Quote(Yield_From_Discount(discount, days, basis, nominal, couponRate, couponDays), unit);
}

FINLIB_EXPORT(RENDIMIENTO_TIPO_1_BV, double unit, double discount, double days, double basis,
              double nominal, double couponRate, double couponDays) {
  // Discount and coupon rate lose their unit here because the callee uses them as they come; the
  // unit itself is passed on for the result.
  return formula::RENDIMIENTO_TIPO_1(unit, discount / unit, days, basis, nominal, couponRate / unit,
                                     couponDays);
}
// Follows the _BV form, so discount and coupon rate are in the unit, unlike in RENDIMIENTO_TIPO_1.
FINLIB_ALIAS(RENDIMIENTO_TIPO_1_EX, RENDIMIENTO_TIPO_1_BV)

FINLIB_EXPORT(CALCULAR_REND_CON_PRECIO, double unit, double price, double nominal,
              double couponRate, double couponDays, double days, double basis) {
  nominal = Nominal_Or_One(nominal);
  const double redemption = Nominal_With_Coupon(nominal, couponRate / unit, couponDays, basis);
  const double cost = price / unit / 100 * nominal;
  // The gain over cost is annualised linearly: redemption 1030 on cost 1000 over 180 days with
  // basis 360 is 0.03 * 2 * 100 = 6.
  return Quote((redemption / cost - 1) * (basis / days) * 100, unit);
}
FINLIB_ALIAS(CALCULAR_REND_CON_PRECIO_EX, CALCULAR_REND_CON_PRECIO)

// Here the coupon rate is not in the unit.
FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_1, double unit, double yield, double nominal, double couponRate,
              double couponDays, double days, double basis) {
  return Value_At_Maturity(nominal, couponRate, couponDays, basis) /
         Compound_Growth(yield / unit, days, basis);
}

FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_1_BV, double unit, double yield, double nominal,
              double couponRate, double couponDays, double days, double basis) {
  // Only the coupon rate is rescaled. The callee divides the yield by the unit itself, and doing
  // it here too would apply the unit twice.
  return formula::VALOR_EFECTIVO_TIPO_1(unit, yield, nominal, couponRate / unit, couponDays, days,
                                        basis);
}

FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_1_EX, double unit, double yield, double nominal,
              double couponRate, double couponDays, double days, double basis, double factor) {
  const double value =
      formula::VALOR_EFECTIVO_TIPO_1_BV(unit, yield, nominal, couponRate, couponDays, days, basis);
  return value * factor;
}

FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_1_EX_PE, double unit, double price, double nominal,
              double couponRate, double couponDays, double /*unused*/, double basis) {
  // The price, a percentage in the unit, takes the place of discounting by a yield. The ignored
  // parameter must keep its place, as values are matched by position.
  return Value_At_Maturity(nominal, couponRate / unit, couponDays, basis) * (price / unit) / 100;
}

FINLIB_EXPORT(PRECIO_TIPO_1, double unit, double yield, double nominal, double couponRate,
              double couponDays, double days, double basis) {
  // Guards the division below. Zero is returned here, whereas DESCUENTO_TIPO_1 would carry on with
  // a nominal of 1.
  if (nominal == 0) return 0;
  const double value =
      formula::VALOR_EFECTIVO_TIPO_1_BV(unit, yield, nominal, couponRate, couponDays, days, basis);
  return value / nominal * 100 * unit;
}
FINLIB_ALIAS(PRECIO_TIPO_1_EX, PRECIO_TIPO_1)

// The clean price, as a plain percentage.
FINLIB_EXPORT(PRECIO_2_TIPO_1, double unit, double yield, double nominal, double couponRate,
              double couponDays, double days, double basis, double accrualFactor,
              double accruedDays) {
  if (nominal == 0) return 0;
  const double value =
      formula::VALOR_EFECTIVO_TIPO_1_BV(unit, yield, nominal, couponRate, couponDays, days, basis);
  const double accrued =
      accrualFactor / unit * (couponRate / unit) / 100 * accruedDays / basis * nominal / 100;
  return (value - accrued) / nominal * 100;
}

FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_1_BV_LIMPIO, double unit, double yield, double nominal,
              double couponRate, double couponDays, double days, double basis, double accrualFactor,
              double accruedDays) {
  const double cleanPrice = formula::PRECIO_2_TIPO_1(unit, yield, nominal, couponRate, couponDays,
                                                     days, basis, accrualFactor, accruedDays);
  // The clean price has no unit left in it, so dividing by 100 is enough to turn it back into
  // money.
  return cleanPrice == 0 ? 0 : cleanPrice * nominal / 100;
}

FINLIB_EXPORT(CALCULAR_DCTO_TIPO_1_EX, double unit, double price, double couponRate, double days,
              double basis) {
  const double redemption = Redemption_Factor(unit, couponRate, days, basis);
  // The gap to redemption is annualised on the nominal, not on the cost. With redemption 1.03,
  // price 98, 180 days and basis 360 the rate is 0.05 * 2 * 100 = 10.
  return Quote((redemption - Fraction(price, unit)) * basis / days * 100, unit);
}

FINLIB_EXPORT(CALCULAR_REND_TIPO_1_EX, double unit, double price, double couponRate, double days,
              double basis) {
  const double redemption = Redemption_Factor(unit, couponRate, days, basis);
  const double cost = Fraction(price, unit);
  // Dividing by the cost makes this a simple yield on the money paid: the same paper gives 10 /
  // 0.98, about 10.2.
  return Quote((redemption - cost) * basis / days / cost * 100, unit);
}

FINLIB_EXPORT(CALCULAR_RENT_TIPO_1_EX, double unit, double price, double couponRate, double days,
              double basis) {
  const double redemption = Redemption_Factor(unit, couponRate, days, basis);
  // The effective counterpart compounds instead of scaling: (1.03 / 0.98) squared, less 1, is
  // about 10.46 percent.
  return Quote(100 * (std::pow(redemption / Fraction(price, unit), basis / days) - 1), unit);
}

FINLIB_EXPORT(CALCULAR_PRECIO_CON_DCTO_TIPO_1_EX, double unit, double discount, double couponRate,
              double days, double basis) {
  const double redemption = Redemption_Factor(unit, couponRate, days, basis);
  // Inverts CALCULAR_DCTO_TIPO_1_EX: 1.03 - 0.10 * 180 / 360 gives back 0.98, a price of 98.
  return Quote(100 * (redemption - Fraction(discount, unit) * days / basis), unit);
}

FINLIB_EXPORT(CALCULAR_PRECIO_CON_REND_TIPO_1_EX, double unit, double simpleYield,
              double couponRate, double days, double basis, double priceFactor) {
  const double redemption = Redemption_Factor(unit, couponRate, days, basis);
  const double growth = 1 + Fraction(simpleYield, unit) * days / basis;
  // The price factor is a percentage in the unit, so 100 with unit 1 changes nothing, and one left
  // out makes the price zero. It is divided by the unit first, the reverse of Fraction, so
  // swapping that in could change last digits.
  return Quote(redemption * (priceFactor / unit / 100) / growth * 100, unit);
}

FINLIB_EXPORT(CALCULAR_PRECIO_CON_RENT_TIPO_1_EX, double unit, double effectiveYield,
              double couponRate, double days, double basis, double priceFactor) {
  const double redemption = Redemption_Factor(unit, couponRate, days, basis);
  // The exponent is the reciprocal of the one in CALCULAR_RENT_TIPO_1_EX, which makes the two
  // inverses when the price factor is neutral.
  const double growth = std::pow(1 + Fraction(effectiveYield, unit), days / basis);
  return Quote(redemption * (priceFactor / unit / 100) / growth * 100, unit);
}

}  // namespace kiv::finlib
