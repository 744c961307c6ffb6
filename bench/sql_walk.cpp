// A step of a walk through an SQL table of 100,000 rows against one through 1,000: by a unique key
// and by one with many duplicates, in both directions.
#include <fmt/core.h>

#include "db/sql/sql_files.h"
#include "db/support/record_files.h"
#include "support/figure.h"
#include "support/servers/mariadb.h"

namespace kiv::builder {
namespace {

constexpr int kManyRows = 100'000;
constexpr int kFewRows = 1'000;
constexpr int kSteps = 200;
constexpr double kLimit = 2;

void Fill(const test::MariaDb& server, const FileHandle& file, int rows) {
  bench::Require(!Failed(test::Records(file).Open()), "the table is made");
  server.Query(
      fmt::format("INSERT INTO {0}(code, branch) SELECT LPAD(seq * 7919 % {1}, 8, '0'), seq % 2 "
                  "FROM seq_1_to_{1}; ANALYZE TABLE {0}",
                  file.Def().externalName, rows));
}

bench::Work Walk_From_The_Middle(const test::Records& records, int rows) {
  return [=] {
    for (const int key : {1, 2}) {
      bench::Require(!Failed(Read_At_Position(records.file, records.view,
                                              {StorageKind::Sql, static_cast<uint32_t>(rows / 2)})),
                     "the middle row is found");
      for (const ReadMode mode : {ReadMode::Next, ReadMode::Previous}) {
        for (int step = 0; step < kSteps; ++step)
          bench::Require(!Failed(records.Find("", mode, key)), "a step finds a row");
      }
    }
  };
}

int Measure() {
  const test::PrivateUser user;
  const test::MariaDb server;
  server.WriteSettings(".");
  Install_Sql_Files();
  ProgramBuilder program;
  const Items fields = {UInt32("UniqueNumber"), Text("code", 8), Text("branch", 2)};
  const FileHandle many = program.SqlFile("many", fields, Key("code"), Key("branch").Duplicates());
  const FileHandle few = program.SqlFile("few", fields, Key("code"), Key("branch").Duplicates());
  const test::DeclaredFiles declared({many, few});
  Fill(server, many, kManyRows);
  Fill(server, few, kFewRows);
  return bench::Report(
      "sql-walk",
      bench::Ratio(Walk_From_The_Middle(many, kManyRows), Walk_From_The_Middle(few, kFewRows)),
      kLimit);
}

}  // namespace
}  // namespace kiv::builder

int main() { return kiv::builder::Measure(); }
