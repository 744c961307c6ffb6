// Interest between two dates, accrued period by period on the capital that the coupon table
// gives for each.
#include <algorithm>

#include "finlib/calling_form.h"
#include "finlib/day_count.h"
#include "finlib/tables.h"

namespace kiv::finlib {
namespace {

constexpr double kThirtyDayMonthsBasis = 360;

struct Accrual {
  double start;
  double end;
  double lastCapital;  // of the period after the last coupon
  double basis;        // chooses the day count
  double skipped = 0;  // the coupon that ended the period before, 0 before the first
};

struct Period {
  double end;
  double capital;
  double days;
};

// Ends at the first coupon in table order, other than the one just passed, that lies strictly
// inside the accrual. One dated exactly on its end therefore lends no capital.
Period Next_Coupon_Period(const Accrual& rest) {
  const auto coupons = Coupons();
  const auto coupon = std::ranges::find_if(coupons, [&](const Coupon& row) {
    return row.date != rest.skipped && row.date > rest.start && row.date < rest.end;
  });
  const Coupon last = coupon != coupons.end() ? *coupon : Coupon{rest.end, rest.lastCapital};
  const double days = rest.basis == kThirtyDayMonthsBasis ? Days_30_360(rest.start, last.date)
                                                          : Days_Actual(last.date, rest.start);
  return {.end = last.date, .capital = last.capital, .days = days};
}

template <typename Interest>
double Sum_Over_Periods(Accrual rest, Interest interestOf) {
  double sum = 0;
  do {
    const Period period = Next_Coupon_Period(rest);
    sum += interestOf(period);
    rest.start = rest.skipped = period.end;
  } while (rest.start < rest.end);
  return sum;
}

}  // namespace

FINLIB_EXPORT(MONTO_INTERESES_DEVENGADOS_TIPO_2_EXP_NEW, double unit, double price, double capital,
              double rate, double rateBasis, double numerator, double basis, double start,
              double end, double factor) {
  const double interest = Sum_Over_Periods({start, end, capital / unit, basis}, [&](Period period) {
    return period.capital * (rate / unit) / 100 * period.days / rateBasis * numerator / basis;
  });
  return price / 100 * interest * factor;
}

FINLIB_EXPORT(MONTO_INTERESES_DEVENGADOS_TIPO_2_EX_IN, double unit, double price, double capital,
              double rate, double basis, double start, double end, double factor) {
  const double interest = Sum_Over_Periods({start, end, capital / unit, basis}, [&](Period period) {
    return period.capital * (rate / unit) / 100 * period.days / basis;
  });
  return price / 100 * interest * factor;
}

FINLIB_EXPORT(INTERESES_DEVENGADOS_TIPO_2_EXP_NEW, double unit, double capital, double rate,
              double rateBasis, double numerator, double basis, double start, double end) {
  const double interest = Sum_Over_Periods({start, end, capital / unit, basis}, [&](Period period) {
    return period.capital * rate / unit / 100 * period.days / rateBasis * numerator / basis;
  });
  return interest * unit;
}

FINLIB_EXPORT(INTERESES_DEVENGADOS_TIPO_2_EX_IN, double unit, double capital, double rate,
              double basis, double start, double end) {
  const double interest = Sum_Over_Periods({start, end, capital / unit, basis}, [&](Period period) {
    return period.capital * rate / unit / 100 * period.days / basis;
  });
  return interest * unit;
}

// Only the capital is in the unit.
FINLIB_EXPORT(INTERESES_PERIODO_EX, double unit, double capital, double rate, double /*unused*/,
              double basis, double start, double end) {
  return Sum_Over_Periods({start, end, capital / unit, basis}, [&](Period period) {
    return period.capital / 100 * rate / basis * period.days;
  });
}

}  // namespace kiv::finlib
