// A read by key among 1,000,000 records against one among 10,000.
#include <fmt/core.h>

#include <random>

#include "db/support/record_files.h"
#include "support/figure.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

constexpr int kManyRecords = 1'000'000;
constexpr int kFewRecords = 10'000;
constexpr int kReads = 200'000;
constexpr double kLimit = 3;

std::string Account_Number(int number) { return fmt::format("{:010}", number); }

void Fill(const test::Records& accounts, int count) {
  bench::Require(!Failed(accounts.Open()), "the file opens");
  for (int number = 0; number < count; ++number) {
    bench::Require(!Failed(accounts.Append({Account_Number(number), "holder"})),
                   "a record is added");
  }
}

bench::Work Scattered_Reads(const test::Records& accounts, int count) {
  return [accounts, count, random = std::mt19937()]() mutable {
    for (int read = 0; read < kReads; ++read) {
      bench::Require(!Failed(accounts.Find(Account_Number(random() % count))), "a record is found");
    }
  };
}

int Measure() {
  const test::PrivateUser user;
  ProgramBuilder program;
  const Items fields = {Text("number", 10), Text("holder", 118)};
  const FileHandle many = program.KeyedFile("many", fields, Key("number"));
  const FileHandle few = program.KeyedFile("few", fields, Key("number"));
  const test::DeclaredFiles declared({many, few});
  Fill(many, kManyRecords);
  Fill(few, kFewRecords);
  bench::Require(!Failed(Flush_Files()), "the files are flushed");
  return bench::Report(
      "keyed-growth",
      bench::Ratio(Scattered_Reads(many, kManyRecords), Scattered_Reads(few, kFewRecords)), kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
