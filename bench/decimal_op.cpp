// Parsing two 17-digit numeric texts, multiplying and formatting, against the same in binary
// floating point with the C library.

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "qz/values/decimal.h"
#include "support/figure.h"

namespace {

using namespace kiv;

// Times exact decimal multiplication from text to text against strtod and snprintf over the same
// pairs of numbers. One known product is checked before the timing, and each exact operation in
// the timed loop must also succeed. Both sides format with the width and decimals of kFormat, so
// they produce text of the same shape.
constexpr int kRepeats = 300;
constexpr DecimalFormat kFormat{.width = 30, .decimals = 8};

// Nine integer digits and eight decimals.
std::vector<std::string> Numbers() {
  // The fixed seed gives the same numbers on every run.
  std::mt19937 random(1);
  std::vector<std::string> numbers(1000);
  for (std::string& number : numbers) {
    // The integer part lies between 100,000,000 and 999,999,999, so it has nine digits without
    // padding; a fraction of 42 becomes 00000042.
    number = fmt::format("{}.{:08}", 100'000'000 + random() % 900'000'000, random() % 100'000'000);
  }
  return numbers;
}

// Stops at the first step that fails and returns false. The multiplication leaves its result in b,
// which is then formatted.
bool Multiply_Exactly(const std::string& left, const std::string& right, std::string& product) {
  Decimal a;
  Decimal b;
  return Decimal_From_Text(left, a) == DecimalParse::Ok &&
         Decimal_From_Text(right, b) == DecimalParse::Ok && Decimal_Multiply(a, b) &&
         Decimal_To_Text(b, kFormat, product) == RuntimeError::None;
}

void Multiply_Floating(const std::string& left, const std::string& right) {
  std::array<char, 64> product;
  std::snprintf(product.data(), product.size(), "%*.*f", kFormat.width, kFormat.decimals,
                std::strtod(left.c_str(), nullptr) * std::strtod(right.c_str(), nullptr));
  bench::Keep(product);
}

template <typename Operation>
void For_Each_Pair(const std::vector<std::string>& numbers, Operation operation) {
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    // Neighbours form the pairs, so 1,000 numbers give 999 pairs and 299,700 operations in all
    // repeats.
    for (std::size_t i = 1; i < numbers.size(); ++i) operation(numbers[i - 1], numbers[i]);
  }
}

}  // namespace

int main() {
  Decimal_Configure(20, 8);
  std::string product;
  Multiply_Exactly("123456789.12345678", "987654321.87654321", product);
  bench::Require(product == "   121932631342783101.45831427", "the product is exact");

  const std::vector<std::string> numbers = Numbers();
  const auto exact = [&](const std::string& left, const std::string& right) {
    bench::Require(Multiply_Exactly(left, right, product), "every product fits");
  };
  const double ratio = bench::Ratio([&] { For_Each_Pair(numbers, exact); },
                                    [&] { For_Each_Pair(numbers, Multiply_Floating); });
  return bench::Report("decimal-op", ratio, 1.0);
}
