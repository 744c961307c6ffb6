// Marks beside a shared file that name who holds it, so that a program can tell when the file's
// locks do not reach every program that uses it.
//
// A file lock only keeps apart the programs that see it. Two machines that mount one folder through
// a share whose lock service is off, or that does not pass locks on, are each granted every lock,
// and would write over each other in silence. So each holder also leaves a small file beside the
// shared one, "NAME.held-<random>", that names its machine (host name, machine id and boot id) and
// process, and holds a lock on that mark for as long as it holds the file. Where locks cross, every
// other program sees that lock. One that finds a live mark whose lock it cannot see knows that
// the locks do not reach between the two of them.
//
// Liveness: a mark of this machine lives while its process does (by number and start time); one
// of another machine while its holder keeps its modification time fresh, which a thread of the
// holder's does every few seconds. Times are compared with the finder's own mark, touched just
// then, so that a share whose server stamps the times needs no agreement of the machines' clocks;
// where each client stamps them with its own, the clocks must agree. Marks whose holders have
// gone are swept by whoever finds them; a mark whose lock can be seen is never touched.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/paths.h"

namespace kiv {

// A mark of another machine that has not been refreshed for this long is taken for gone.
inline constexpr std::chrono::seconds kHolderMarkStaleAfter{60};

// What a mark says of its holder.
struct Holder {
  std::string host;
  std::string machine;  // machine id and boot id
  pid_t process = 0;
  uint64_t started = 0;  // the process's start, in clock ticks since the boot
  // A mark that this user may not read says none of the above: its path, then.
  std::string unreadMark;

  // "process 123 on the machine pc-caja"
  std::string Describe() const;
};

class HolderMark {
 public:
  // Leaves this process's mark beside `file`. Nothing when the folder cannot take it, as a
  // read-only one. Whatever the umask, every user who may reach the folder may read the mark, so
  // that the programs of every user who shares the file see it.
  static std::optional<HolderMark> Take(const fs::path& file);

  HolderMark(HolderMark&&) noexcept = default;
  HolderMark& operator=(HolderMark&&) noexcept;
  ~HolderMark();

  const fs::path& Path() const { return path_; }

  // False once somebody has removed the mark, as a program of another machine does that has taken
  // this one for gone after a minute without a refresh (a machine asleep, a process stopped). The
  // other may then be in the middle of a change whose locks this one cannot see.
  bool Kept() const;

  // Refreshes the mark now and gives its new time, as the share stamps it; none when it cannot.
  std::optional<std::chrono::system_clock::time_point> Touch() const;

  // False where the share grants a lock that one open of the mark holds to another open of it,
  // as a share that keeps the locks of its programs as those of one process does: locks keep
  // nobody out there, and any other live holder is beyond them.
  bool LocksHold() const { return locksHold_; }

 private:
  HolderMark(fs::path path, File file, bool locksHold);
  void Drop();

  fs::path path_;
  File file_;
  bool locksHold_ = true;
};

// Another holder of `file` whose mark is live but whose lock this process is granted, or any live
// holder where this process's own locks do not hold (HolderMark::LocksHold, also of an earlier
// mark of this process in the same folder when `own` is none): the file's locks do not reach
// between the two, and the file must not be written. Marks whose holders have
// gone are swept on the way. `own`, when given, is this process's mark beside the file, which is
// passed over and gives the share's time; otherwise this machine's clock does.
//
// A mark that this user may not read may be a live holder's all the same, as one that a user of
// an earlier version left under a private umask: while it is fresh it is taken for one, and named
// by its path. Once stale it is passed over but never swept, since nothing says that it is a mark.
//
// A mark of a user who could not have changed the file is judged by `opened`, the file as the
// caller holds it open, where it does; else by what stands at the file's name.
std::optional<Holder> Find_Holder_Beyond_Locks(const fs::path& file, const HolderMark* own,
                                               const File* opened = nullptr);

// Which holders of another machine Another_Machine_Holds_In counts, by the lock that guards what
// the caller would remove.
enum class LockGuarding {
  // Only a whole-file lock, which a share may keep to each machine: every live holder counts.
  WholeFile,
  // A byte-range lock too, the kind that holders lock their marks with: a holder whose mark's lock
  // this process sees does not count, as the share carries that holder's byte-range locks here.
  ByteRange,
};

// Whether a holder of another machine lives beside some file of `folder`, as its mark's time says,
// compared with this machine's clock: while one does, the number of a process in a name there may
// be one of that machine, which is still at work, and where the share carries no locks between
// the two, no lock tells. A fresh mark that this user may not read, or that is still being
// written, may be such a holder's too.
bool Another_Machine_Holds_In(const fs::path& folder, LockGuarding guarding);

// This process as a mark names it.
Holder This_Holder();

}  // namespace kiv
