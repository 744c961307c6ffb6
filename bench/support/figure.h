// A figure is the ratio of two costs measured side by side in one run, so it means the same on
// any machine. Each figure's main() ends with `return Report(name, ratio, limit)`.
#pragma once

#include <functional>
#include <string_view>

#include "platform/paths.h"

namespace kiv::bench {

using Work = std::function<void()>;

double Seconds(const Work& work);

// Runs the two in turn, and divides the best time of the first by the best of the second.
double Ratio(const Work& measured, const Work& reference, int rounds = 5);

// Prints "name ratio limit". Gives the exit code: nonzero when the figure misses.
int Report(std::string_view name, double ratio, double limit);

// Ends the run when the work that was timed did not give the right result.
void Require(bool condition, std::string_view what);

// Compiles bench/<name>.cob with GnuCOBOL into `folder`, and gives the executable.
fs::path Compile_Peer(std::string_view name, const fs::path& folder);

// Keeps the optimiser from dropping the computation of a value.
template <typename T>
void Keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

}  // namespace kiv::bench
