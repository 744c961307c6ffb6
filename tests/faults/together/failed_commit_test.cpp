// A commit that failed after the data file was written may be in the file or put back, and another
// program may have committed to the file before this one looks. Whose commit followed the one that
// the transaction began with says which; only when nothing says so is the program told that
// nobody knows.
#include <gmock/gmock.h>

#include "db/isam/commit_outcome.h"
#include "db/isam/database.h"
#include "support/scratch.h"

namespace kiv::isam {
namespace {

constexpr uint64_t kOurs = 0x1234'5678'9ABC'DEF0;
constexpr uint64_t kTheirs = 0x0FED'CBA9'8765'4321;

TEST(FailedCommit, IsJudgedByWhoseCommitFollowedTheTransactionsStart) {
  const TransactionStart start{.changes = 70, .commit = 40, .writer = kOurs};
  struct Case {
    const char* what;
    uint32_t changes;
    std::vector<CommitStamp> log;
    CommitOutcome outcome;
  };
  const Case cases[] = {
      {"nobody has committed since", 70, {{40, kTheirs}}, CommitOutcome::RolledBack},
      {"ours is the last", 71, {{40, kTheirs}, {41, kOurs}}, CommitOutcome::Reached},
      {"ours, and others since",
       74,
       {{41, kOurs}, {42, kTheirs}, {43, kTheirs}},
       CommitOutcome::Reached},
      // One commit since, as ours would make, but another's: ours was put back first, and the
      // records that it rewrote count as many as before.
      {"another took our number", 71, {{40, kOurs}, {41, kTheirs}}, CommitOutcome::RolledBack},
      {"another took it, and more since",
       73,
       {{41, kTheirs}, {42, kTheirs}},
       CommitOutcome::RolledBack},
      // Writers that keep no log, or more commits than it keeps.
      {"the log does not reach back", 90, {{50, kTheirs}}, CommitOutcome::Unknown},
      {"no log at all", 72, {}, CommitOutcome::Unknown},
  };
  for (const Case& judged : cases) {
    EXPECT_EQ(Judge_Failed_Commit(start, judged.changes, judged.log), judged.outcome)
        << judged.what;
  }
}

TEST(FailedCommit, TheLogKeepsTheLastCommitsInOrder) {
  const test::TempDirectory folder;
  Database database(folder.Path() / "cuentas.dat", Database::IfMissing::Create);
  database.Execute("CREATE TABLE properties(number INTEGER PRIMARY KEY, bytes BLOB)");
  EXPECT_THAT(Load_Commit_Log(database), testing::IsEmpty());
  for (uint64_t number = 0; number < kCommitsKept + 5; ++number)
    Log_Commit(database, number, number % 2 == 0 ? kOurs : kTheirs + number);
  const std::vector<CommitStamp> log = Load_Commit_Log(database);
  ASSERT_EQ(log.size(), kCommitsKept);
  for (size_t at = 0; at < log.size(); ++at) {
    const uint64_t number = at + 6;
    EXPECT_EQ(log[at], (CommitStamp{number, (number - 1) % 2 == 0 ? kOurs : kTheirs + number - 1}));
  }
  EXPECT_EQ(Newest_Commit(log), kCommitsKept + 5);
}

}  // namespace
}  // namespace kiv::isam
