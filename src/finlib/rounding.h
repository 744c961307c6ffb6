#pragma once

#include <cstdint>

namespace kiv::finlib {

// The mode of Truncate_Decimals that rounds. Every other mode cuts.
inline constexpr int32_t kRoundingMode = 1;

// Rounds or cuts the decimal expansion of the double itself, so 0.29 cut to two decimals is 0.28.
// Rounding to no decimals changes nothing. Negative decimals count as none.
double Truncate_Decimals(int32_t mode, int32_t decimals, double value);

// Halves go up; a negative value goes toward zero.
double Round_Half_Away(double value);

// Toward zero; 0 for what 32 bits cannot hold.
int32_t Integer_Part(double value);

}  // namespace kiv::finlib
