/*
 * Keeps two lists of listeners, one for changes made in this program and one for those of other
 * programs, and calls them in order of rank. A list holds only weak pointers: the handle given
 * back by the listen functions owns the function, so dropping it ends the listening.
 */
#include "db/record_change.h"

#include <algorithm>
#include <vector>

#include "db/record_hooks.h"

namespace kiv {
namespace {

template <typename Notice>
class ListenerList {
 public:
  using Listener = std::function<void(const Notice&)>;

  RecordListening Add(ListenerRank rank, Listener listener) {
    auto listening = std::make_shared<Listener>(std::move(listener));
    // Tell only skips a dropped listener; its entry stays until the next Add sweeps it out here.
    std::erase_if(entries_, [](const Entry& entry) { return entry.listener.expired(); });
    // The upper bound puts a newcomer behind its equals: among Grids, Grids, Solver, another Grids
    // goes to index 2.
    entries_.insert(std::ranges::upper_bound(entries_, rank, {}, &Entry::rank), {rank, listening});
    return listening;
  }

  void Tell(const Notice& notice, ListenerRank lastRank) const {
    // Listeners may come and go meanwhile: walk a copy, and pin each one while it runs.
    for (const Entry& entry : std::vector(entries_)) {
      // Entries are sorted by rank, so the first one beyond the last rank ends the walk.
      if (entry.rank > lastRank) break;
      if (const std::shared_ptr<Listener> listener = entry.listener.lock()) (*listener)(notice);
    }
  }

 private:
  struct Entry {
    ListenerRank rank;
    std::weak_ptr<Listener> listener;
  };

  std::vector<Entry> entries_;
};

constinit ListenerList<RecordChange> localListeners;
constinit ListenerList<RemoteRecordChange> remoteListeners;

}  // namespace

void Notify_Record_Change(const RecordChange& change) {
  localListeners.Tell(change,
                      change.keptFromSolver ? ListenerRank::Calculations : ListenerRank::Solver);
}

void Notify_Remote_Record_Change(const RemoteRecordChange& change) {
  if (!Records_Are_Closing_Down()) remoteListeners.Tell(change, ListenerRank::Grids);
}

RecordListening Listen_To_Record_Changes(ListenerRank rank,
                                         std::function<void(const RecordChange&)> listener) {
  return localListeners.Add(rank, std::move(listener));
}

RecordListening Listen_To_Remote_Record_Changes(
    std::function<void(const RemoteRecordChange&)> listener) {
  return remoteListeners.Add(ListenerRank::Grids, std::move(listener));
}

}  // namespace kiv
