#include "db/isam/commit_outcome.h"

#include <algorithm>

namespace kiv::isam {

CommitOutcome Judge_Failed_Commit(const TransactionStart& start, uint32_t changes,
                                  const std::vector<CommitStamp>& log) {
  if (changes == start.changes) return CommitOutcome::RolledBack;  // nobody has committed since
  const auto next = std::ranges::find(log, start.commit + 1, &CommitStamp::number);
  if (next == log.end()) return CommitOutcome::Unknown;
  // Whoever took the next number began after this transaction ended: after it was put back.
  return next->writer == start.writer ? CommitOutcome::Reached : CommitOutcome::RolledBack;
}

}  // namespace kiv::isam
