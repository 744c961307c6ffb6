#include "db/isam/connection.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "db/isam/commit.h"
#include "db/isam/holders.h"
#include "platform/paths.h"
#include "qz/base/fatal.h"
#include "qz/base/trace_log.h"

namespace kiv::isam {
namespace {

using namespace std::chrono_literals;

constexpr auto kWatchPeriod = 4ms;
constexpr auto kLongestTransaction = 250ms - 2 * kWatchPeriod;
constexpr auto kLongestWaitForTurn = 2s;
constexpr auto kLongestWaitForClaim = 300ms;
constexpr auto kWaitingStep = 500us;

// Unique to each transaction of any process on any machine that may share the file: a random
// number for the process, and the transaction's number in it.
uint64_t Writer_Stamp(uint64_t transaction) {
  static const uint64_t process = [] {
    std::random_device random;
    return uint64_t{random()} << 32 | random();
  }();
  return process + transaction;
}

// What is worse to leave untold outweighs the rest: writes lost, then writes that may be lost,
// then writes that are there without the disk's word.
int Gravity(Code untold) {
  switch (untold) {
    case Code::WritesLost: return 3;
    case Code::NotKnown: return 2;
    case Code::Unconfirmed: return 1;
    default: return 0;
  }
}

// Tries `attempt` until it is true or the time is over. The process holds no transaction while it
// waits, so two programs that want each other's files cannot deadlock.
template <typename Attempt>
bool Wait_Until(std::chrono::milliseconds patience, Attempt attempt) {
  if (attempt()) return true;
  Commit_Keyed_Files();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!attempt()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Run_Idle_Hook();
    std::this_thread::sleep_for(kWaitingStep);
  }
  return true;
}

}  // namespace

// The connections that are inside a transaction, and their watcher.
class OpenTransactions {
 public:
  // Never destroyed: the watcher and the owners of connections may outlive any static object.
  static OpenTransactions& Get() {
    static OpenTransactions& instance = *new OpenTransactions;
    return instance;
  }

  void Add(Connection& connection) {
    open_.push_back(&connection);
    anyOpen_ = true;
    if (!std::exchange(watching_, true)) std::thread([this] { Watch(); }).detach();
  }

  void Remove(Connection& connection) {
    std::erase(open_, &connection);
    anyOpen_ = !open_.empty();
  }

  bool CommitAll() {
    if (!anyOpen_) return true;
    const std::scoped_lock lock(mutex);
    bool committed = true;
    while (!open_.empty()) committed &= open_.front()->Commit();
    return committed;
  }

  static const std::filesystem::path& DataFileOf(const Connection& connection) {
    return connection.dataPath_;
  }

  std::recursive_mutex mutex;
  uint64_t lastNumber = 0;
  // Those that have lost writes without the program knowing.
  std::set<const Connection*> unreportedLosses;

 private:
  OpenTransactions() {
    At_Process_Exit([] { Commit_Keyed_Files(); });
  }

  void Watch() {
    for (;;) {
      std::this_thread::sleep_for(kWatchPeriod);
      const std::scoped_lock lock(mutex);
      // All together, so that no file on the disk runs ahead of what was written to another before.
      if (std::ranges::any_of(open_, &Connection::MustGiveWay)) CommitAll();
      if (open_.empty()) {
        watching_ = false;
        return;
      }
    }
  }

  std::vector<Connection*> open_;
  std::atomic<bool> anyOpen_ = false;
  bool watching_ = false;
};

Connection::Connection(const Pair& pair, Sharing sharing)
    : sharing_(sharing),
      dataPath_(pair.data),
      markerPath_(std::filesystem::absolute(pair.index)),
      marker_(Marker::Open(pair.index)),
      database_(pair.data, Database::IfMissing::Fail) {
  const auto claim = [&] {
    return sharing == Sharing::Shared ? marker_->ClaimShared() : marker_->ClaimAlone();
  };
  if (marker_ && !Wait_Until(kLongestWaitForClaim, claim)) throw Failure{Code::Busy};
  if (marker_ && marker_->WasDeleted()) throw Failure{Code::Missing};  // erased while we waited
  // A rebuild that held the claim meanwhile may have put a fresh data file in place of the one
  // opened here; the claim keeps the one there now in place.
  if (database_.HasMoved()) database_ = Database(pair.data, Database::IfMissing::Fail);
  if (marker_ && sharing != Sharing::Scratch) {
    if (const Code code = Hold_Data_File(pair.data, holding_); Failed(code)) throw Failure{code};
  }
  if (marker_ && marker_->HasMagic()) return;

  // Both answers invite a rebuild, which a foreign file must be spared.
  database_.Execute("PRAGMA busy_timeout = 2000");
  Require_Our_Format(database_);
  throw Failure{marker_ ? Code::IndexDamaged : Code::Missing};
}

Connection::~Connection() {
  const std::scoped_lock lock(Mutex());
  Commit();
  OpenTransactions::Get().unreportedLosses.erase(this);
  if (!configured_ || sharing_ == Sharing::Scratch) return;
  // So that a pair at rest is two files. SQLite leaves the journal while another handle writes,
  // and plays the journal of a writer that died before it deletes it.
  try {
    database_.Execute("PRAGMA journal_mode = DELETE");
  } catch (const Failure&) {  // the journal stays, emptied, which does no harm
  }
}

Code Connection::Flush() {
  const std::scoped_lock lock(Mutex());
  Commit();
  OpenTransactions::Get().unreportedLosses.erase(this);
  return std::exchange(failedSinceFlush_, Code::Ok);
}

void Connection::TakeOverLoss(Code cause) {
  const std::scoped_lock lock(Mutex());
  Tell(cause);
  OpenTransactions::Get().unreportedLosses.insert(this);
}

void Connection::Tell(Code untold) {
  if (Gravity(untold) > Gravity(failedSinceFlush_)) failedSinceFlush_ = untold;
}

std::recursive_mutex& Connection::Mutex() { return OpenTransactions::Get().mutex; }

Code Connection::Enter(Access access) {
  if (access == Access::Write && Failed(failedSinceFlush_) &&
      OpenTransactions::Get().unreportedLosses.erase(this) != 0) {
    return failedSinceFlush_;
  }
  if (access_ >= access) return Code::Ok;
  Commit();  // two readers that both waited to become writers would wait for ever
  return WaitForTurn(sharing_ == Sharing::Scratch ? Access::Write : access);
}

Code Connection::WaitForTurn(Access access) {
  FollowNewMarker();
  Code code = Code::Busy;
  Wait_Until(kLongestWaitForTurn, [&] {
    if (marker_->StandInLine()) code = TryBegin(access);
    return code != Code::Busy;
  });
  marker_->LeaveLine();
  return code;
}

Code Connection::TryBegin(Access access) {
  if (const Code code = Check_Still_Held(dataPath_, holding_, toldMarkLost_); Failed(code))
    return code;
  try {
    if (!configured_) Configure();
    database_.Change(access == Access::Write ? "BEGIN EXCLUSIVE" : "BEGIN");
    counters_ = storedCounters_ = Load_Counters(database_);  // this takes a reader's lock
    if (access == Access::Write) {
      start_ = {.changes = database_.ChangeCounter(),
                .commit = Newest_Commit(Load_Commit_Log(database_)),
                .writer = Writer_Stamp(OpenTransactions::Get().lastNumber + 1)};
    }
  } catch (const Failure& failure) {
    database_.RollBack();
    return failure.code;
  }
  access_ = access;
  transactionNumber_ = ++OpenTransactions::Get().lastNumber;
  begunAt_ = Clock::now();
  if (sharing_ != Sharing::Scratch) OpenTransactions::Get().Add(*this);
  return Code::Ok;
}

void Connection::Configure() {
  Require_Our_Format(database_);
  // The cache grows on demand, to 256 MiB at most: enough for a million small records.
  database_.Execute("PRAGMA cache_size = -262144; PRAGMA secure_delete = OFF");
  // The journal stays between transactions, and each commit empties its header with a sync.
  // Making and deleting it for every commit costs about a third of the commit: the file system
  // allocates and frees its blocks, and the folder is synced twice.
  database_.Execute(sharing_ == Sharing::Scratch
                        ? "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF"
                        : "PRAGMA journal_mode = PERSIST; PRAGMA synchronous = EXTRA");
  configured_ = true;
}

// When the marker was deleted under us and somebody has made another, the line forms at that one.
void Connection::FollowNewMarker() {
  if (sharing_ != Sharing::Shared || !marker_->WasDeleted()) return;
  std::optional<Marker> successor = Marker::Open(markerPath_);
  if (successor && successor->HasMagic() && successor->ClaimShared())
    marker_ = std::move(successor);
}

bool Connection::MustGiveWay() const {
  return Clock::now() - begunAt_ >= kLongestTransaction || marker_->SomebodyIsWaiting();
}

bool Connection::Commit() {
  walk_.reset();
  if (access_ == Access::None) return true;
  try {
    // Another machine that took this program for gone may be in the middle of its own commit.
    if (const Code code = Check_Still_Held(dataPath_, holding_, toldMarkLost_); Failed(code))
      throw Failure{code};
    if (counters_ != storedCounters_) Save_Counters(database_, counters_);
    if (writes_ != 0) Log_Commit(database_, start_.commit, start_.writer);
    database_.Change("COMMIT");
  } catch (const Failure& failure) {
    if (writes_ == 0) {
      Abandon(failure.code);
      return true;
    }
    // A COMMIT that fails has ended the transaction only where SQLite has either finished it or
    // put the file back from the journal, which a failed sync of either file can leave.
    const bool ended = !database_.IsInTransaction();
    database_.RollBack();
    const CommitOutcome outcome = ended ? SettleFailedCommit() : CommitOutcome::RolledBack;
    NoteFailedCommit(outcome, failure.code);
    OpenTransactions::Get().unreportedLosses.insert(this);
    Ended();
    return false;
  }
  Ended();
  return true;
}

// Whether what the failed commit wrote is in the file, as any program that opens it now reads it:
// a read settles a journal left to be played back first, as another program's read would.
CommitOutcome Connection::SettleFailedCommit() {
  CommitOutcome outcome = CommitOutcome::Unknown;
  try {
    database_.Change("BEGIN");
    Load_Counters(database_);  // takes a reader's lock, and plays back what is left to be
    const uint32_t changes = database_.ChangeCounter();
    outcome = Judge_Failed_Commit(start_, changes, Load_Commit_Log(database_));
  } catch (const Failure&) {  // unknown
  }
  database_.RollBack();
  return outcome;
}

// Always in the log, whatever the trace letters.
void Connection::NoteFailedCommit(CommitOutcome outcome, Code cause) {
  switch (outcome) {
    case CommitOutcome::RolledBack: NoteLoss(cause); return;
    case CommitOutcome::Reached:
      Tell(Code::Unconfirmed);
      Log_Force_Line(fmt::format(
          "Keyed file {}: the last {} writes reached the file, but the disk did not confirm that "
          "it keeps them: their commit ended in engine code {}, and a power cut may yet take "
          "them back",
          Program_Path(dataPath_), writes_, static_cast<int>(cause)));
      return;
    case CommitOutcome::Unknown:
      Tell(Code::NotKnown);
      Log_Force_Line(fmt::format(
          "Keyed file {}: the last {} writes, told done, may or may not be in the file: their "
          "commit ended in engine code {}, and the file cannot tell whether it was put back, "
          "since other programs have changed it since; it is told with engine code 907",
          Program_Path(dataPath_), writes_, static_cast<int>(cause)));
      return;
  }
}

void Connection::Abandon(Code cause) {
  walk_.reset();
  database_.RollBack();
  NoteLoss(cause);
  Ended();
}

// SQLite has rolled the transaction back after a failure that was not a write's, which says
// nothing of the writes it took: the next write, flush or idle moment does.
void Connection::Dropped(Code cause) {
  walk_.reset();
  if (writes_ != 0) OpenTransactions::Get().unreportedLosses.insert(this);
  NoteLoss(cause);
  Ended();
}

// Always in the log, whatever the trace letters: the program may go on after the error it gets.
void Connection::NoteLoss(Code cause) {
  if (writes_ == 0) return;
  Tell(Code::WritesLost);
  Log_Force_Line(fmt::format(
      "Keyed file {}: the last {} writes, told done, are lost with their transaction, which "
      "ended in engine code {}",
      Program_Path(dataPath_), writes_, static_cast<int>(cause)));
}

void Connection::Ended() {
  access_ = Access::None;
  writes_ = 0;
  OpenTransactions::Get().Remove(*this);
}

}  // namespace kiv::isam

namespace kiv {

bool Commit_Keyed_Files() { return isam::OpenTransactions::Get().CommitAll(); }

std::optional<CommitFailure> Take_Commit_Failure() {
  isam::OpenTransactions& transactions = isam::OpenTransactions::Get();
  const std::scoped_lock lock(transactions.mutex);
  const std::set<const isam::Connection*> losses = std::exchange(transactions.unreportedLosses, {});
  if (losses.empty()) return std::nullopt;
  // Writes lost first: they are what the program must write again.
  const isam::Connection* told = *losses.begin();
  for (const isam::Connection* connection : losses) {
    if (isam::Gravity(connection->Untold()) > isam::Gravity(told->Untold())) told = connection;
  }
  return CommitFailure{isam::OpenTransactions::DataFileOf(*told), static_cast<int>(told->Untold())};
}

}  // namespace kiv
