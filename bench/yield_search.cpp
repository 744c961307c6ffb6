// Finding the yield of a 60-coupon bond, against the present values that the search evaluates.
#include <cmath>
#include <vector>

#include "finlib/loaded_finlib.h"
#include "support/figure.h"

namespace kiv::bench {
namespace {

constexpr int kCoupons = 60;
constexpr int kSearches = 1000;
constexpr double kBasis = 360;
constexpr double kPrice = 93.17;
constexpr double kLimit = 1.5;

struct Flow {
  double amount;
  double days;
};

// Flows fall 180 days apart, and the last one, at day 10800, pays 102.5, its coupon plus the
// principal.
std::vector<Flow> Bond() {
  std::vector<Flow> flows;
  for (int coupon = 1; coupon <= kCoupons; ++coupon) flows.push_back({2.5, 180.0 * coupon});
  flows.back().amount += 100;
  return flows;
}

// Compounds yearly with days / 360 as the exponent, so the first coupon is discounted by half a
// year. The percent must stay above -100 for growth to be positive.
double Present_Value(const std::vector<Flow>& flows, double percent) {
  const double growth = 1 + percent / 100;
  double sum = 0;
  for (const auto& [amount, days] : flows) sum += amount / std::pow(growth, days / kBasis);
  return sum;
}

// The rates that a bisection of the library's bracket tries, in order.
std::vector<double> Trial_Rates(const std::vector<Flow>& flows) {
  // At this end growth is still 0.0001; at -100 it would be zero and every term a division by
  // zero.
  double low = -99.99;
  double high = 999.99;
  std::vector<double> rates{low, high};
  // The value falls as the rate rises, so a value above the price moves low up. The first middle,
  // 450, is worth far less than 93.17, so high becomes 450 and the next middle is 175.005.
  while (high - low > 1e-14) {
    const double middle = rates.emplace_back((low + high) / 2);
    const double value = Present_Value(flows, middle);
    if (value == kPrice) break;
    (value > kPrice ? low : high) = middle;
  }
  return rates;
}

int Measure() {
  const auto flows = Bond();
  const auto rates = Trial_Rates(flows);
  // The search passes no flows of its own, so the library must be given them first.
  for (const auto& [amount, days] : flows) {
    test::Call_Finlib("ACTUALIZAR_TABLA_DESARROLLO", {1, amount, days});
  }

  // A yield left at zero would fail the check below, since the flows then add up to 250.
  double yield = 0;
  const auto search = [&] {
    for (int i = 0; i < kSearches; ++i) {
      yield = test::Call_Finlib("ENCONTRAR_TIR_PARA_PRECIO", {1, kPrice, 100, 0, kBasis});
    }
  };
  const auto bareLoop = [&] {
    for (int i = 0; i < kSearches; ++i) {
      for (const double rate : rates) Keep(Present_Value(flows, rate));
    }
  };
  const double ratio = Ratio(search, bareLoop);
  Require(std::abs(Present_Value(flows, yield) - kPrice) < 1e-9, "the yield gives the price back");
  return Report("yield-search", ratio, kLimit);
}

}  // namespace
}  // namespace kiv::bench

int main() { return kiv::bench::Measure(); }
