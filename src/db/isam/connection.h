// An open pair and the transaction that its consecutive calls share.
//
// A commit for every call would be ten times too slow, so the transaction stays open between calls.
// A watcher thread, which lives only while some transaction is open, commits it when it grows old
// or another handle waits, whatever the calling thread is doing by then. One lock keeps the two
// apart.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "db/isam/commit_outcome.h"
#include "db/isam/marker.h"
#include "db/isam/pair.h"
#include "db/isam/schema.h"
#include "platform/holder_mark.h"

namespace kiv::isam {

enum class Access { None, Read, Write };

class Connection {
 public:
  // Throws Failure.
  Connection(const Pair& pair, Sharing sharing);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs `work`, which answers a Code, as one atomic call inside a transaction that allows
  // `access`. Work that answers a failure has undone its own changes; work that throws takes the
  // whole transaction with it.
  template <typename Work>
  Code Call(Access access, Work work) {
    const std::scoped_lock lock(Mutex());
    if (access == Access::Write) walk_.reset();
    if (const Code code = Enter(access); Failed(code)) return code;
    try {
      const Code code = work();
      if (access == Access::Write && !Failed(code)) ++writes_;
      return code;
    } catch (const Failure& failure) {
      // A failed read harms nothing: what was written before it can still be committed, unless
      // SQLite has rolled it back by itself.
      if (access == Access::Write) {
        Abandon(failure.code);
      } else if (!database_.IsInTransaction()) {
        Dropped(failure.code);
      }
      return failure.code;
    }
  }

  // Enters a transaction that allows `access`, without doing anything in it.
  Code Claim(Access access) {
    const std::scoped_lock lock(Mutex());
    return Enter(access);
  }

  // Commits. WritesLost when anything written since the last flush did not reach the file;
  // NotKnown when it may or may not have; Unconfirmed when it did, but the disk did not confirm
  // that it keeps it.
  Code Flush();

  // Takes over writes that another handle on the pair lost, or could not confirm, without the
  // program knowing (`cause`, as its flush answered): the next write, the next flush and the
  // program's next idle moment tell of them, as of this handle's own.
  void TakeOverLoss(Code cause);

  // What the flushes since the last one have to tell; Ok when nothing.
  Code Untold() const { return failedSinceFlush_; }

  // For `work` only.
  Database& Data() { return database_; }
  Counters& Counts() { return counters_; }
  // While this number stays the same, nobody else has changed the file.
  uint64_t TransactionNumber() const { return transactionNumber_; }
  // The one query that may stay open from one call to the next, so that a walk steps on instead of
  // searching again. A write, or the end of the transaction, closes it.
  std::optional<Query>& Walk() { return walk_; }

 private:
  friend class OpenTransactions;
  using Clock = std::chrono::steady_clock;

  static std::recursive_mutex& Mutex();

  Code Enter(Access access);
  Code WaitForTurn(Access access);
  Code TryBegin(Access access);
  void Configure();
  void FollowNewMarker();
  bool MustGiveWay() const;
  bool Commit();
  void Abandon(Code cause);
  void Dropped(Code cause);
  CommitOutcome SettleFailedCommit();
  void NoteLoss(Code cause);
  void NoteFailedCommit(CommitOutcome outcome, Code cause);
  void Tell(Code untold);
  void Ended();

  const Sharing sharing_;
  const std::filesystem::path dataPath_;
  const std::filesystem::path markerPath_;
  std::optional<Marker> marker_;
  std::optional<HolderMark> holding_;  // while the pair is open, unless it is scratch
  bool toldMarkLost_ = false;
  Database database_;
  std::optional<Query> walk_;  // an open query keeps the file locked: it goes before each commit
  bool configured_ = false;

  Access access_ = Access::None;
  uint64_t transactionNumber_ = 0;
  Clock::time_point begunAt_;
  Counters counters_;
  Counters storedCounters_;
  TransactionStart start_;            // of a writer's transaction
  uint32_t writes_ = 0;               // in this transaction, each told done
  Code failedSinceFlush_ = Code::Ok;  // WritesLost, NotKnown or Unconfirmed
};

}  // namespace kiv::isam
