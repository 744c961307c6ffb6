/*
 * Holds the three tables in one static object, with exports that clear them and append rows.
 * Amounts and rates leave the caller's unit on the way in, so formulas read plain values. The
 * spans handed out view the live storage: a span taken earlier keeps its length after a clear,
 * while new rows overwrite what it shows.
 */
#include "finlib/tables.h"

#include <array>

#include "finlib/calling_form.h"

namespace kiv::finlib {
namespace {

constexpr size_t kTableCapacity = 200;

template <typename Row>
class Table {
 public:
  // Old rows stay in the array, but Rows() no longer reaches them.
  void Clear() { count_ = 0; }

  // A full table stays as it is.
  void Append(const Row& row) {
    if (count_ < rows_.size()) rows_[count_++] = row;
  }

  std::span<const Row> Rows() const { return {rows_.data(), count_}; }

 private:
  std::array<Row, kTableCapacity> rows_;
  size_t count_ = 0;
};

struct Tables {
  Table<CashFlow> cashFlows;
  Table<Coupon> coupons;
  Table<WeightedRate> formulaRates;
};
// Must be constant-initialised, so it is ready before any export can run.
constinit Tables tables;

}  // namespace

std::span<const CashFlow> Cash_Flows() { return tables.cashFlows.Rows(); }
std::span<const Coupon> Coupons() { return tables.coupons.Rows(); }
std::span<const WeightedRate> Formula_Rates() { return tables.formulaRates.Rows(); }

FINLIB_EXPORT(BORRAR_TABLA_DESARROLLO) {
  tables.cashFlows.Clear();
  return 0;
}

// Returns the flow out of the unit, even when a full table drops the row. Term and basis are not
// in the unit.
FINLIB_EXPORT(ACTUALIZAR_TABLA_DESARROLLO_EX, double unit, double flow, double term,
              double termBasis, double amortisation) {
  const CashFlow row{
      .flow = flow / unit, .amortisation = amortisation / unit, .term = term, .term2 = termBasis};
  tables.cashFlows.Append(row);
  return row.flow;
}

// Leaves amortisation and term2 at 0, so these rows do not serve the exports that read those
// columns.
FINLIB_EXPORT(ACTUALIZAR_TABLA_DESARROLLO, double unit, double flow, double term) {
  const CashFlow row{.flow = flow / unit, .term = term};
  tables.cashFlows.Append(row);
  return row.flow;
}

FINLIB_EXPORT(BORRAR_CUPONES_CAPITAL_EX) {
  tables.coupons.Clear();
  return 0;
}

FINLIB_EXPORT(ACTUALIZAR_CUPONES_CAPITAL_EX, double unit, double date, double capital) {
  tables.coupons.Append({.date = date, .capital = capital / unit});
  return date;
}

FINLIB_EXPORT(BORRAR_TASAS_FORMULA_DE_CALCULO) {
  tables.formulaRates.Clear();
  return 0;
}

FINLIB_EXPORT(ACTUALIZAR_TASAS_FORMULA_DE_CALCULO, double rate, double weight, double unit) {
  const WeightedRate row{.rate = rate / unit, .weight = weight};
  tables.formulaRates.Append(row);
  return row.rate;
}

}  // namespace kiv::finlib
