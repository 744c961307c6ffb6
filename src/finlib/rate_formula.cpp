// The numbered formulas that derive a rate from the table of rates.
#include <algorithm>
#include <array>
#include <cmath>

#include "finlib/calling_form.h"
#include "finlib/rounding.h"
#include "finlib/tables.h"

namespace kiv::finlib {
namespace {

// All three are 0 for an empty table.
double Last_Rate() { return Formula_Rates().empty() ? 0 : Formula_Rates().back().rate; }

// The weights need not add up to 1 or 100, as their total divides the sum: rate 5 with weight 1
// and rate 8 with weight 2 give 21 / 3 = 7.
double Weighted_Average_Rate() {
  if (Formula_Rates().empty()) return 0;
  double weighted = 0;
  double weights = 0;
  for (const auto& [rate, weight] : Formula_Rates()) {
    weighted += rate * weight;
    weights += weight;
  }
  return weighted / weights;
}

// Ignores the weights: rates 5 and 8 give 6.5 whatever weights they carry.
double Simple_Average_Rate() {
  if (Formula_Rates().empty()) return 0;
  double sum = 0;
  for (const WeightedRate& row : Formula_Rates()) sum += row.rate;
  return sum / static_cast<double>(Formula_Rates().size());
}

// Add to Power use the operand, TimesFactor the factor, and the last two the spread. Inputs an
// operation does not use are ignored.
enum class Operation {
  None,
  Add,
  Subtract,
  Multiply,
  Divide,
  Power,
  TimesFactor,
  AddSpread,
  CompoundSpread
};

struct RateFormula {
  int32_t code;
  // A function rather than a value, because the table is filled at run time and must be read at
  // each evaluation.
  double (*rate)();
  Operation operation;
};

// Callers pass these codes, so a code must keep its meaning. They are looked up by value, not by
// position; of two rows with the same code, only the first would be found.
constexpr auto kFormulas = std::to_array<RateFormula>({
    {1, Last_Rate, Operation::None},
    {2, Last_Rate, Operation::Add},
    {3, Last_Rate, Operation::Subtract},
    {4, Last_Rate, Operation::Multiply},
    {5, Last_Rate, Operation::Divide},
    {6, Last_Rate, Operation::Power},
    {7, Weighted_Average_Rate, Operation::None},
    {8, Weighted_Average_Rate, Operation::Add},
    {9, Weighted_Average_Rate, Operation::Subtract},
    {10, Weighted_Average_Rate, Operation::Multiply},
    {11, Weighted_Average_Rate, Operation::Divide},
    {12, Simple_Average_Rate, Operation::None},
    {13, Simple_Average_Rate, Operation::Add},
    {14, Simple_Average_Rate, Operation::Subtract},
    {15, Simple_Average_Rate, Operation::Multiply},
    {16, Simple_Average_Rate, Operation::Divide},
    {17, Last_Rate, Operation::TimesFactor},
    {18, Weighted_Average_Rate, Operation::Power},
    {19, Weighted_Average_Rate, Operation::TimesFactor},
    {20, Simple_Average_Rate, Operation::Power},
    {21, Simple_Average_Rate, Operation::TimesFactor},
    {22, Last_Rate, Operation::AddSpread},
    {23, Weighted_Average_Rate, Operation::AddSpread},
    {24, Simple_Average_Rate, Operation::AddSpread},
    {25, Last_Rate, Operation::CompoundSpread},
    {26, Weighted_Average_Rate, Operation::CompoundSpread},
    {27, Simple_Average_Rate, Operation::CompoundSpread},
});

// Rate and spread are percentages out of the unit; the caller scales the result.
double Apply(Operation operation, double rate, double operand, double factor, double spread) {
  switch (operation) {
    case Operation::None: break;
    case Operation::Add: return rate + operand;
    case Operation::Subtract: return rate - operand;
    case Operation::Multiply: return rate * operand;
    case Operation::Divide: return rate / operand;
    case Operation::Power: return std::pow(rate, operand);
    case Operation::TimesFactor: return rate * factor;
    case Operation::AddSpread: return rate + spread;
    // Compounds the two percentages instead of adding them: rate 10 and spread 2 give 100 * (1.02
    // * 1.1 - 1) = 12.2, where AddSpread gives 12.
    case Operation::CompoundSpread: return 100 * ((1 + spread / 100) * (rate / 100 + 1) - 1);
  }
  return rate;
}

}  // namespace

// The unit divides the spread and scales the result; operand and factor are used as they come. The
// stored rates left the unit when they were appended: with unit 100, last rate 5 and operand 1,
// code 2 returns 600.
FINLIB_EXPORT(EVALUAR_FORMULA_DE_CALCULO, double unit, double code, double operand, double factor,
              double spread) {
  // A fraction in the code is dropped, so 2.9 selects formula 2. A code too large for 32 bits
  // becomes 0, which matches no row, and the export answers 0.
  const auto chosen = std::ranges::find(kFormulas, Integer_Part(code), &RateFormula::code);
  if (chosen == kFormulas.end()) return 0;
  return Apply(chosen->operation, chosen->rate(), operand, factor, spread / unit) * unit;
}

}  // namespace kiv::finlib
