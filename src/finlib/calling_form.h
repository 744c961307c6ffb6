// The one calling form of the library, and the macros that give it to a formula.
//
// Every formula is written in the order of operations that booked figures were computed in.
// Regrouping one, even where algebra allows it, changes last digits.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

namespace kiv::finlib {

// Takes the byte size of `values`, leaves the result in values[0] and returns 0. There must be
// room for the result even when no value is passed. Not thread-safe: some exports keep tables.
using FinlibFunction = int32_t (*)(uint16_t byteSize, double* values);

// Values that the caller left out count as 0.
template <typename... Parameters>
int32_t Call_Formula(double (*formula)(Parameters...), uint16_t byteSize, double* values) {
  std::array<double, sizeof...(Parameters)> arguments{};
  const size_t passed = std::min(byteSize / sizeof(double), arguments.size());
  for (size_t i = 0; i < passed; ++i) arguments[i] = values[i];
  values[0] = std::apply(formula, arguments);
  return 0;
}

}  // namespace kiv::finlib

// Exports the formula `original` of the same file under `name`.
#define FINLIB_ALIAS(name, original)                                                      \
  extern "C" [[gnu::visibility("default")]] int32_t name(uint16_t size, double* values) { \
    return Call_Formula(formula::original, size, values);                                 \
  }

// Heads the definition of an export whose values are the given parameters, all doubles. The rest
// of the file can call it as formula::name.
#define FINLIB_EXPORT(name, ...)   \
  namespace formula {              \
  static double name(__VA_ARGS__); \
  }                                \
  FINLIB_ALIAS(name, name)         \
  double formula::name(__VA_ARGS__)
