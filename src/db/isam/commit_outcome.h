// Whether a commit that failed is in the file, as any program that opens the file now reads it.
//
// A COMMIT can fail after the data file was written, as when the sync that ends it fails. The file
// may then keep it, or put it back from the journal when it is next read. The file's count of
// commits (its SQLite header) moves with every commit, this one's or another program's; the
// engine's log of commits says whose took the number after the one that the transaction began
// with.
#pragma once

#include <cstdint>
#include <vector>

#include "db/isam/schema.h"

namespace kiv::isam {

enum class CommitOutcome { RolledBack, Reached, Unknown };

struct TransactionStart {
  uint32_t changes = 0;  // the data file's count of commits
  uint64_t commit = 0;   // the newest in the engine's log
  uint64_t writer = 0;   // the stamp that its commit logged
};

// `changes` and `log` as the file holds them after the failure, once any journal was played back.
// Unknown when another program has committed since and the log no longer tells whose commit
// followed the transaction's start, as when writers that keep no log, or more than the log keeps,
// have committed meanwhile.
CommitOutcome Judge_Failed_Commit(const TransactionStart& start, uint32_t changes,
                                  const std::vector<CommitStamp>& log);

}  // namespace kiv::isam
