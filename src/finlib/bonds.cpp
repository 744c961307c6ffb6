// Instruments quoted by price ("TIPO_2", "TIPO_3"), bonds, par values and quantities.
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/quotes.h"

namespace kiv::finlib {
namespace {

constexpr double kMonthsPerYear = 12;
// Compared exactly. Any other direction, including one left out and so counted as 0, takes the
// multiplying branch.
constexpr double kDividingDirection = 1;

// "_BR" bonds accrete 4 percent a year: compounded over whole years, linear over further months.
constexpr double kYearlyAccretion = 0.04;
// Has to stay 1 plus kYearlyAccretion, or whole years and further months would accrete at
// different rates.
constexpr double kYearlyGrowth = 1.04;

double Accretion_Over_Years(double years) { return std::pow(kYearlyGrowth, years); }
double Accretion_Over_Months(double months) {
  // Six months give 1 + 0.04 * 6 / 12 = 1.02.
  return 1 + kYearlyAccretion * months / kMonthsPerYear;
}

// Without either rate the amount does not grow; with both but no term it is worth nothing.
double Discounted_Maturity_Amount(double unit, double issueRate, double discountRate, double amount,
                                  double termDays, double daysToRun, double basis) {
  double atMaturity = amount;
  // This test governs only the growth to maturity. An amount left ungrown because the issue rate
  // is zero still goes through the discounting below.
  if (issueRate != 0 && discountRate != 0) {
    atMaturity = termDays == 0 ? 0 : amount * Compound_Growth(issueRate / unit, termDays, basis);
  }
  // The days to run are negated, so that growth at the discount rate brings the amount at maturity
  // back to today.
  return atMaturity * Compound_Growth(discountRate / unit, -daysToRun, basis);
}

}  // namespace

FINLIB_EXPORT(PRECIO_TIPO_2, double unit, double value, double nominal) {
  // Dividing the nominal by the unit leaves the unit multiplied into the price: value 950, nominal
  // 1000 and unit 100 give 950 / 10 * 100 = 9500, which is 95 percent.
  return value / (nominal / unit) * 100;
}

FINLIB_EXPORT(PRECIO_TIPO_2_EX, double unit, double value, double nominal) {
  const double price = formula::PRECIO_TIPO_2(unit, value, nominal);
  // The quote is judged with the unit taken out, but the price returned still carries it. A
  // rejected quote comes back as 0, not as an error.
  return Is_Absurd_Quote(price / unit) ? 0 : price;
}

FINLIB_EXPORT(VALOR_NOMINAL_TIPO_2_EX, double unit, double value, double price) {
  // Inverts PRECIO_TIPO_2 for the nominal: value 950 at price 95 with unit 1 gives 1000.
  return value / (price / unit) * 100;
}

FINLIB_EXPORT(VALOR_A_NEGOCIAR_TIPO_2, double unit, double nominal, double price) {
  return price / unit / 100 * nominal;
}

FINLIB_EXPORT(VALOR_A_NEGOCIAR_TIPO_2_EX, double unit, double nominal, double price,
              double factor) {
  return formula::VALOR_A_NEGOCIAR_TIPO_2(unit, nominal, price) * factor;
}

FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_2, double unit, double nominal, double amount, double price) {
  const double tradedValue = formula::VALOR_A_NEGOCIAR_TIPO_2(unit, nominal, price);
  // The price divides the amount and multiplies the traded value, so it drops out except for
  // rounding. With unit 1, nominal 1000, amount 50 and price 80, the traded value is 800 and the
  // result 62.5 * 800 / 100 = 500.
  return amount / (price / unit) * 100 / unit * tradedValue / 100;
}

FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_2_EX, double unit, double nominal, double amount, double price,
              double factor) {
  return formula::VALOR_EFECTIVO_TIPO_2(unit, nominal, amount, price) * factor;
}

// Algebraically equal to VALOR_A_NEGOCIAR_TIPO_2, but it multiplies by the nominal before dividing
// by 100, so the last digits can differ and neither should call the other.
FINLIB_EXPORT(VALOR_EFECTIVO_TIPO_3, double unit, double nominal, double price) {
  return nominal * (price / unit) / 100;
}

FINLIB_EXPORT(MONTO_VENCIMIENTO, double unit, double rate, double amount, double days,
              double basis) {
  return amount * Compound_Growth(rate / unit, days, basis);
}

FINLIB_EXPORT(MONTO_DESCONTADO, double unit, double issueRate, double discountRate, double amount,
              double termDays, double daysToRun, double basis) {
  return Discounted_Maturity_Amount(unit, issueRate, discountRate, amount, termDays, daysToRun,
                                    basis);
}

FINLIB_EXPORT(PRECIO_BONOS, double unit, double issueRate, double discountRate, double amount,
              double daysRun, double termDays, double daysToRun, double basis) {
  const double value =
      Discounted_Maturity_Amount(unit, issueRate, discountRate, amount, termDays, daysToRun, basis);
  // Interest earned at the issue rate over the days already run; it is taken out below so that the
  // price is clean.
  const double accrued = (Compound_Growth(issueRate / unit, daysRun, basis) - 1) * amount;
  // The gain over the amount becomes a percentage around a par of 100: amount 1000, value 1050 and
  // accrued 20 give 100 * (0.03 + 1) = 103. The result does not carry the unit.
  return 100 * ((value - amount - accrued) / amount + 1);
}

// The monthly share of the nominal rate that compounds to the effective one.
FINLIB_EXPORT(TASA_NOMINAL, double effectiveRate, double periodDays, double basis) {
  const double growth = Compound_Growth(effectiveRate, periodDays, basis);
  // Interest over the period is scaled linearly to a year, then split over twelve months: growth
  // of 1.01 over 30 days on basis 360 gives 0.01 * 12 * 100 / 12 = 1.
  return (growth - 1) * (basis / periodDays) * 100 / kMonthsPerYear;
}

// Here the unit scales only the result.
FINLIB_EXPORT(OBTENER_PRECIO_VP_VF, double unit, double amount, double rate, double days,
              double basis) {
  return amount / Simple_Growth(rate, days, basis) * 100 * unit;
}

FINLIB_EXPORT(VALOR_PAR, double unit, double amount, double rate, double days, double basis) {
  // The amount is divided by the unit and multiplied by it again, so only the rate is really
  // rescaled and the result stays in the scale of the amount.
  return amount / unit * Compound_Growth(rate / unit, days, basis) * unit;
}

FINLIB_EXPORT(VALOR_PAR_BR, double unit, double value, double nominal, double years,
              double months) {
  // Value 500 on nominal 1000 is 50 percent; one year and six months with unit 1 give 1.02 * (50 *
  // 1.04) = 53.04.
  return Accretion_Over_Months(months) * (100 * value / nominal * Accretion_Over_Years(years)) *
         unit;
}

FINLIB_EXPORT(VALOR_PAR_CBR, double unit, double value, double nominal) {
  return 100 * value / nominal * unit;
}

// In these two the yield is not in the unit.
FINLIB_EXPORT(PRECIO_COMPRA_BR, double unit, double years, double months, double redemptionYears,
              double redemptionMonths, double yield, double days, double basis) {
  const double redemption =
      Accretion_Over_Months(redemptionMonths) * (Accretion_Over_Years(redemptionYears) * 100);
  const double par = Accretion_Over_Months(months) * Accretion_Over_Years(years);
  // Redemption is a percentage while par is a plain factor, so the quotient is a percentage of the
  // accreted par.
  return redemption / Compound_Growth(yield, days, basis) / par * unit;
}

FINLIB_EXPORT(PRECIO_COMPRA_CBR, double unit, double yield, double days, double basis) {
  return 100 / Compound_Growth(yield, days, basis) * unit;
}

FINLIB_EXPORT(MONTO_TOTAL, double unit, double quantity, double priceFactor, double /*unused*/,
              double rate, double days, double basis) {
  const double parPercent = Compound_Growth(rate / unit, days, basis) * 100;
  // One 100 takes out the percentage in parPercent, the other the one in priceFactor: 10 * 95 *
  // 110 / 10000 = 10.45.
  return quantity * priceFactor * parPercent / (100 * 100);
}

FINLIB_EXPORT(CANTIDAD_PARA_MONTO_TOTAL_CERO_CUPON, double total, double yield, double days,
              double basis, double denomination) {
  // Grows the total to maturity and counts how many denominations it buys: growth 1.25, total 800
  // and denomination 100 give 10.
  return Compound_Growth(yield, days, basis) * total / denomination;
}

FINLIB_EXPORT(CANTIDAD_PARA_MONTO_TOTAL_IIF, double total, double rate, double days, double basis,
              double denomination) {
  return Simple_Growth(rate, days, basis) * total / denomination;
}

FINLIB_EXPORT(CANTIDAD_PARA_MONTO_TOTAL_SUBASTA_IIF, double total, double rate, double days,
              double basis, double factor, double direction) {
  const double growth = Simple_Growth(rate, days, basis);
  // With growth 1.25, total 1000 and factor 1, direction 1 gives 800 and any other gives 1250.
  return direction == kDividingDirection ? total / growth * factor : growth * total * factor;
}

}  // namespace kiv::finlib
