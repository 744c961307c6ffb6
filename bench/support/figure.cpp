#include "support/figure.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>

#include "support/children.h"
#include "support/locations.h"

namespace kiv::bench {

double Seconds(const Work& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Ratio(const Work& measured, const Work& reference, int rounds) {
  double bestMeasured = std::numeric_limits<double>::infinity();
  double bestReference = bestMeasured;
  for (int round = 0; round < rounds; ++round) {
    bestMeasured = std::min(bestMeasured, Seconds(measured));
    bestReference = std::min(bestReference, Seconds(reference));
  }
  return bestMeasured / bestReference;
}

int Report(std::string_view name, double ratio, double limit) {
  fmt::print("{} {:.3f} {}\n", name, ratio, limit);
  return ratio <= limit ? EXIT_SUCCESS : EXIT_FAILURE;
}

void Require(bool condition, std::string_view what) {
  if (condition) return;
  fmt::print(stderr, "failed: {}\n", what);
  std::exit(EXIT_FAILURE);
}

fs::path Compile_Peer(std::string_view name, const fs::path& folder) {
  const fs::path source = test::Source_Directory() / "bench" / fmt::format("{}.cob", name);
  const fs::path peer = folder / fmt::format("{}-peer", name);
  const test::Outcome compiled = test::Run_Command(
      {.program = "cobc", .arguments = {"-x", "-O2", "-free", "-o", peer, source}});
  Require(compiled.exitCode == 0, compiled.errors);
  return peer;
}

}  // namespace kiv::bench
