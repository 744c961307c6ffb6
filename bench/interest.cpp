// The whole process `kiv interest` against the same work in compiled COBOL, in at most 64 MiB.
#include <sys/resource.h>

#include "support/figure.h"
#include "support/locations.h"
#include "support/programs/run.h"

namespace kiv::bench {
namespace {

constexpr std::string_view kTotal = "70216025.0000";
constexpr long kMaxKibibytes = 64 * 1024;

long Largest_Child_Kibibytes() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
}

int Measure() {
  test::Installation installation;
  fs::copy(test::System_Directory() / "interest", installation / "interest");
  const auto runSample = [&] {
    const test::RunResult result = installation.Start("interest")->Finish();
    Require(result.printed.size() == 1 && result.printed.front() == kTotal, "the sample's total");
  };
  // Before the COBOL compiler becomes a child too.
  runSample();
  Require(Largest_Child_Kibibytes() <= kMaxKibibytes, "the sample stays within 64 MiB");

  Command peer;
  peer.program = Compile_Peer("interest", installation.Directory());
  const auto runPeer = [&] {
    Require(test::Run_Command(peer).output.find(kTotal) != std::string::npos, "the peer's total");
  };
  return Report("interest", Ratio(runSample, runPeer), 1.0);
}

}  // namespace
}  // namespace kiv::bench

int main() { return kiv::bench::Measure(); }
