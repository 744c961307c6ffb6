// The whole `kiv ledger` process against GnuCOBOL doing the same work on its own indexed file.
#include <sys/resource.h>

#include "support/figure.h"
#include "support/locations.h"
#include "support/programs/run.h"

namespace kiv {
namespace {

constexpr std::string_view kTotal = "20250000.0000";
constexpr double kLimit = 0.8;
constexpr long kMostKibibytes = 128 * 1024;
constexpr int kRounds = 3;

void Run_Ours(test::Installation& installation) {
  const test::RunResult result = installation.Start("ledger")->Finish();
  bench::Require(result.printed.size() == 1 && result.printed[0].ends_with(kTotal),
                 "kiv logs the total");
}

void Run_Peer(const fs::path& peer) {
  const test::TempDirectory folder;
  const test::Outcome outcome = test::Run_Command({.program = peer, .directory = folder.Path()});
  bench::Require(outcome.output.find(kTotal) != std::string::npos, "the peer prints the total");
}

long Peak_Memory_Of_Children() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

int Measure() {
  const test::PrivateUser user;
  test::Installation installation;
  fs::copy(test::System_Directory() / "ledger", installation / "ledger",
           fs::copy_options::recursive);
  // Before any other child has run, so that the peak is kiv's.
  Run_Ours(installation);
  bench::Require(Peak_Memory_Of_Children() <= kMostKibibytes, "kiv stays within 128 MiB");

  const fs::path peer = bench::Compile_Peer("ledger", fs::current_path());
  return bench::Report(
      "ledger", bench::Ratio([&] { Run_Ours(installation); }, [&] { Run_Peer(peer); }, kRounds),
      kLimit);
}

}  // namespace
}  // namespace kiv

int main() { return kiv::Measure(); }
