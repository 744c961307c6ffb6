// An add, a read by key and a read by ordinal among 1,000,000 records against the same among
// 10,000, each at a random place. The figure is for one of each; the three are also shown apart.
#include <fmt/core.h>

#include <algorithm>
#include <random>

#include "db/memory/memory_storage.h"
#include "db/support/record_files.h"
#include "support/figure.h"
#include "support/scratch.h"

namespace kiv::builder {
namespace {

constexpr int kManyRecords = 1'000'000;
constexpr int kFewRecords = 10'000;
constexpr int kReads = 200'000;
constexpr int kAdds = 1'000;  // few, so that the small table stays small
constexpr int kRounds = 5;
constexpr double kLimit = 5;

class Accounts {
 public:
  Accounts(const FileHandle& file, int count) : records_(file), count_(count) {
    bench::Require(!Failed(records_.Open()), "the file opens");
    for (int number = 0; number < count; ++number) Add(number, 0);
  }

  void AddSome() {
    for (int add = 0; add < kAdds; ++add) Add(Any(), ++added_);
  }

  void ReadByKey() {
    for (int read = 0; read < kReads; ++read)
      bench::Require(!Failed(records_.Find(Code(Any(), 0))), "a key is found");
  }

  void ReadByOrdinal() {
    for (int read = 0; read < kReads; ++read)
      bench::Require(!Failed(records_.Read(ReadMode::Numbered, Any() + 1)), "an ordinal is found");
  }

 private:
  static std::string Code(int number, int variant) {
    return fmt::format("{:07}{:05}", number, variant);
  }
  int Any() { return static_cast<int>(random_() % count_); }
  void Add(int number, int variant) {
    bench::Require(!Failed(records_.Append({Code(number, variant), "holder"})),
                   "a record is added");
  }

  const test::Records records_;
  const int count_;
  int added_ = 0;
  std::mt19937 random_;
};

int Measure() {
  const test::PrivateUser user;
  Install_Memory_Files();
  ProgramBuilder program;
  const Items fields = {Text("number", 12), Text("holder", 116)};
  const FileHandle manyFile = program.MemoryFile("many", fields, Key("number"));
  const FileHandle fewFile = program.MemoryFile("few", fields, Key("number"));
  const test::DeclaredFiles declared({manyFile, fewFile});
  Accounts many(manyFile, kManyRecords);
  Accounts few(fewFile, kFewRecords);

  // Each operation is held to the limit on its own, so that a cheap one cannot hide a slow one.
  double worst = 0;
  const auto time = [&](std::string_view name, void (Accounts::*work)(), int operations) {
    double slow = std::numeric_limits<double>::max();
    double fast = slow;
    for (int round = 0; round < kRounds; ++round) {
      slow = std::min(slow, bench::Seconds([&] { (many.*work)(); }) / operations);
      fast = std::min(fast, bench::Seconds([&] { (few.*work)(); }) / operations);
    }
    fmt::print(stderr, "  {}: {:.0f} ns against {:.0f} ns\n", name, slow * 1e9, fast * 1e9);
    worst = std::max(worst, slow / fast);
  };
  time("read by key", &Accounts::ReadByKey, kReads);
  time("read by ordinal", &Accounts::ReadByOrdinal, kReads);
  time("add", &Accounts::AddSome, kAdds);
  return bench::Report("memory-growth", worst, kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
