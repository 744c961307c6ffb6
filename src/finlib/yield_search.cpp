// The internal rate of return ("TIR") at which the development table is worth a given price.
#include <array>
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/present_value.h"
#include "finlib/quotes.h"
#include "finlib/rounding.h"
#include "finlib/tables.h"

namespace kiv::finlib {
namespace {

// The ends of the bisection, in percent and as fractions. The fractions are constants of their
// own because dividing by 100 gives other doubles.
constexpr double kLowestRate = -99.99;
constexpr double kHighestRate = 999.99;
constexpr double kLowestFraction = -0.9999;
constexpr double kHighestFraction = 9.9999;

constexpr double kFullTolerance = 1e-14;
constexpr double kRoundedTolerance = 1e-8;
constexpr int32_t kRoundedDecimals = 8;
constexpr double kAnnual = 1;

// The stepwise search tries rates just above its grid, so that cutting the decimals of the answer
// does not fall one step short.
constexpr double kGridOffset = 1e-7;
constexpr std::array kFineSteps{0.1, 0.01, 0.001, 0.0001};
constexpr int kLowestWholeRate = -99;

double Clean_Value(double unit, double price, double nominal) {
  return price / unit / 100 * (nominal / unit);
}

double Dirty_Value(double unit, double price, double nominal, double accrued) {
  return Clean_Value(unit, price, nominal) + accrued / unit;
}

// The annual percentage at which `valueAt`, given the growth over one period, meets the target. A
// target out of reach drives it to an end of the bracket.
template <typename PresentValue>
double Bisect(double target, double periodsPerYear, double tolerance, PresentValue valueAt) {
  double low = kLowestRate;
  double high = kHighestRate;
  double lowValue = valueAt(1 + kLowestFraction / periodsPerYear);
  double highValue = valueAt(1 + kHighestFraction / periodsPerYear);
  while (highValue != target && lowValue != target && high - low > tolerance) {
    const double middle = (low + high) / 2;
    if (middle == low || middle == high) break;
    const double value = valueAt(1 + middle / periodsPerYear / 100);
    if (value > target) {
      low = middle;
      lowValue = value;
    } else {
      high = middle;
      highValue = value;
    }
  }
  return highValue == target ? high : low;
}

double Rounded_Yield(double target, double basis) {
  return Bisect(target, kAnnual, kRoundedTolerance, [&](double growth) {
    double sum = 0;
    for (const CashFlow& row : Cash_Flows()) {
      const double discounted = row.flow / std::pow(growth, row.term / basis);
      sum += Truncate_Decimals(kRoundingMode, kRoundedDecimals, discounted);
    }
    return sum;
  });
}

// Finds, one decimal at a time, the highest rate of the grid whose truncated present value is not
// below the target.
class StepwiseSearch {
 public:
  StepwiseSearch(double target, double basis, Precision precision)
      : target_(target), basis_(basis), precision_(precision) {}

  // An absurd rate when no rate brings the value down to the target.
  double Run() const {
    Trial best = Try(1 + kGridOffset);
    best = best.value > target_ ? Climb(best, kGridOffset, 1, 2) : Descend(best);
    for (const double step : kFineSteps) best = Climb(best, best.rate, step, 1);
    return best.rate;
  }

 private:
  struct Trial {
    double rate;
    double value;
  };

  Trial Try(double rate) const { return {rate, Present_Value_Truncated(rate, basis_, precision_)}; }

  // Trial rates are multiples of the step from `origin`: adding it up would gather rounding errors.
  Trial Climb(Trial best, double origin, double step, int firstMultiple) const {
    for (int multiple = firstMultiple; best.value > target_ && !Is_Absurd_Quote(best.rate);
         ++multiple) {
      const Trial next = Try(multiple * step + origin);
      if (next.value < target_) break;
      best = next;
    }
    return best;
  }

  Trial Descend(Trial best) const {
    for (int whole = 0; best.value < target_ && whole >= kLowestWholeRate; --whole) {
      best = Try(whole + kGridOffset);
    }
    return best;
  }

  double target_;
  double basis_;
  Precision precision_;
};

}  // namespace

FINLIB_EXPORT(ENCONTRAR_TIR_PARA_PRECIO, double unit, double price, double nominal, double accrued,
              double basis) {
  const auto valueAt = [&](double growth) {
    double sum = 0;
    for (const CashFlow& row : Cash_Flows()) sum += row.flow / std::pow(growth, row.term / basis);
    return sum;
  };
  const double target = Dirty_Value(unit, price, nominal, accrued);
  return Quote(Bisect(target, kAnnual, kFullTolerance, valueAt), unit);
}

FINLIB_EXPORT(ENCONTRAR_TIR_PARA_PRECIO_DO, double unit, double price, double nominal,
              double accrued, double periodsPerYear) {
  const auto valueAt = [&](double growth) {
    double sum = 0;
    for (const CashFlow& row : Cash_Flows()) {
      sum += row.flow / std::pow(growth, row.term * periodsPerYear / row.term2);
    }
    return sum;
  };
  const double target = Dirty_Value(unit, price, nominal, accrued);
  return Quote(Bisect(target, periodsPerYear, kFullTolerance, valueAt), unit);
}

// Counts only the unexpired share of the first flow, so it is not the inverse of
// VALOR_ACTUAL_CON_TABLA_BCRD, which counts all of it.
FINLIB_EXPORT(ENCONTRAR_TIR_PARA_PRECIO_BCRD_DO, double unit, double price, double nominal,
              double /*unused*/, double periodsPerYear, double daysRun, double periodDays) {
  const double firstPeriod = Unexpired_Share(daysRun, periodDays);
  const auto valueAt = [&](double growth) {
    const auto rows = Cash_Flows();
    double sum = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const double flow = i == 0 ? rows[i].flow * firstPeriod : rows[i].flow;
      sum += flow / std::pow(growth, static_cast<double>(i) + firstPeriod);
    }
    return sum;
  };
  const double target = Clean_Value(unit, price, nominal);
  return Quote(Bisect(target, periodsPerYear, kFullTolerance, valueAt), unit);
}

FINLIB_EXPORT(ENCONTRAR_TIR_PARA_PRECIO_IC, double unit, double price, double nominal,
              double accrued, double cuttingBasis, double roundingBasis, double mode,
              double decimals) {
  const double target = Dirty_Value(unit, price, nominal, accrued);
  if (mode == kRoundingMode) return Quote(Rounded_Yield(target, roundingBasis), unit);

  const Precision precision{Integer_Part(mode), Integer_Part(decimals)};
  const double rate = StepwiseSearch(target, cuttingBasis, precision).Run();
  if (Is_Absurd_Quote(rate)) return 0;
  return Truncate_Decimals(precision.mode, precision.decimals, rate) * unit;
}

}  // namespace kiv::finlib
