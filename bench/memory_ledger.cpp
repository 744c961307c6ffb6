// A whole kiv process doing the ledger's work on a memory file, against GnuCOBOL on its indexed
// file.
#include "ledger/ledger_work.h"
#include "support/figure.h"
#include "support/programs/run.h"

int main() {
  using namespace kiv;
  constexpr std::string_view kTotal = "20250000.0000";
  constexpr double kLimit = 0.2;
  constexpr int kRounds = 3;

  const test::PrivateUser user;
  test::Installation installation;
  builder::ProgramBuilder program("ledger");
  builder::Write_Ledger(program, StorageKind::Memory);
  const fs::path peer = bench::Compile_Peer("ledger", fs::current_path());

  const auto ours = [&] {
    const test::RunResult result = installation.Run(program);
    bench::Require(result.printed.size() == 1 && result.printed[0].ends_with(kTotal),
                   "kiv logs the total");
  };
  const auto theirs = [&] {
    const test::TempDirectory folder;
    const test::Outcome outcome = test::Run_Command({.program = peer, .directory = folder.Path()});
    bench::Require(outcome.output.find(kTotal) != std::string::npos, "the peer prints the total");
  };
  return bench::Report("memory-ledger", bench::Ratio(ours, theirs, kRounds), kLimit);
}
