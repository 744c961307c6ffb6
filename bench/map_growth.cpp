// A program's lookup in a map of 100,000 entries against one in a map of 1,000.
#include <algorithm>
#include <array>
#include <cmath>

#include "support/figure.h"
#include "support/programs/run.h"

namespace kiv::builder {
namespace {

constexpr int kManyEntries = 100'000;
constexpr int kFewEntries = 1'000;
constexpr int kLookups = 200'000;
constexpr int kRounds = 5;
constexpr int kStride = 61'803;  // shares no factor with either size, so it scatters over all keys
constexpr double kLimit = 4;

int Measure() {
  ProgramBuilder program;
  const Expr counter = program.Variable(Int32("contador"));
  const Expr key = program.Variable(Int32("clave"));
  const Expr value = program.Variable(Text("valor", 8));
  const Expr start = program.Variable(UInt32("inicio"));

  const auto fill = [&](Code& code, const char* map, int entries) {
    code.For(key, 0, entries - 1, [&] {
      code.Do(Builtin(Fn::ListaElemento, {map, key, "hallado"}));
    });
  };
  // Prints the microseconds that the lookups took, and the last value found.
  const auto lookUp = [&](Code& code, const char* map, int entries) {
    code.Set(start, Builtin(Fn::TickSistema, {}));
    code.For(counter, 1, kLookups, [&] {
      code.Set(key, (key + kStride) % entries);
      code.Set(value, Builtin(Fn::ListaValorElemento, {map, key}));
    });
    code.Print(Builtin(Fn::TickSistema, {}) - start);
    code.Print(value);
  };
  program.Start([&](Code& code) {
    fill(code, "muchos", kManyEntries);
    fill(code, "pocos", kFewEntries);
    for (int round = 0; round < kRounds; ++round) {
      lookUp(code, "muchos", kManyEntries);
      lookUp(code, "pocos", kFewEntries);
    }
  });

  const std::vector<std::string> printed = test::Printed(program);
  bench::Require(std::ranges::count(printed, "hallado") == 2 * kRounds, "the keys are found");
  std::array<double, 2> best = {HUGE_VAL, HUGE_VAL};
  for (size_t run = 0; run < 2 * kRounds; ++run) {
    best[run % 2] = std::min<double>(best[run % 2], std::stoi(printed[2 * run]));
  }
  return bench::Report("map-growth", best[0] / best[1], kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
