// The lock of an installation: whoever moves an update into it, puts one back or rolls it back
// holds it, the launcher and the main program's own updater alike, so that neither moves, puts
// back or starts over the other's work, nor two launchers from other folders, of other users or on
// other machines that share the installation. It is an OS lock on a file of the installation
// itself, versions/lock, so it ends with its holder however that ends, and reaches every machine
// to which the share carries locks. Its holder also leaves a holder mark beside it, so that on a
// share that does not carry locks between machines a waiter still waits for one of another machine.
//
// A holder that runs a program which is to change the installation on its behalf, as the new
// version's first run, passes it the lock: the program holds the installation then as the holder
// does, for as long as either lives, and no other gets in between.
//
// Not thread-safe; one object for each holder.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/disk.h"
#include "platform/file.h"
#include "platform/holder_mark.h"

namespace kiv {

// How long a waiter waits for the holder. The mark of a holder that was killed on another machine
// stays live for kHolderMarkStaleAfter, so one that began to wait just after the kill must wait
// longer than that to see it go; the margin covers the polls and the machines' clocks.
inline constexpr std::chrono::seconds kInstallationWait =
    kHolderMarkStaleAfter + std::chrono::seconds(15);

// Names the descriptor by which a program that is run holds the installation of its runner.
inline constexpr std::string_view kPassedInstallationLock = "KIV_INSTALLATION_LOCK";

class InstallationLock {
 public:
  enum class Outcome {
    Held,
    // No lock can be had, as in a folder that this user cannot write or on a share that keeps no
    // locks: it guards nothing, and the holder goes on as one alone would.
    Unguarded,
    Busy,   // another still holds it at the end of the wait
    Ended,  // the waiter's pause said to give up
    // This user may change the installation but not write its lock file, as one that another
    // user's earlier start left for reading only, or what stands at the lock file's name is no
    // file of its own (Standing): it cannot hold the installation, and must not change it.
    Refused,
  };

  // What a waiter does while another holds the installation.
  struct Waiting {
    // Once, when the wait begins; `beyondLocks` names a holder whose lock cannot be seen, or is
    // empty.
    std::function<void(const std::string& beyondLocks)> begins;
    // Lets about `time` pass; false when the wait is to end at once.
    std::function<bool(std::chrono::milliseconds time)> pause;
  };

  InstallationLock() = default;
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;
  ~InstallationLock() { Release(); }

  // The lock file of the installation whose base directory is `base`, as programs write paths.
  static std::string Path_Of(std::string_view base);

  // Waits up to `limit` for another holder to let go. Anything but Held leaves nothing held.
  Outcome Acquire(std::string_view base, const Waiting& waiting,
                  std::chrono::milliseconds limit = kInstallationWait);
  void Release();

  // While held, the descriptor to pass to a program that is to hold the installation too; else -1.
  int Descriptor() const { return file_.Get(); }

  // The errno of the last attempt that failed, for the log.
  int Error() const { return error_; }
  // What stood at the lock file's name where that was no file of its own, as a link or a named
  // pipe that another user of the installation left there; none otherwise.
  const std::optional<DiskRefusal>& Standing() const { return standing_; }

 private:
  enum class Attempt { Held, Busy, Unavailable };
  Attempt Try(const fs::path& path);
  bool Take_Passed(const fs::path& path);
  Attempt Try_Passed();

  File file_;
  std::optional<HolderMark> mark_;
  // Whose mark says that it holds the installation, where its lock cannot be seen.
  std::string beyondLocks_;
  std::minstd_rand random_{static_cast<unsigned>(getpid())};
  int error_ = 0;
  std::optional<DiskRefusal> standing_;
  bool holdsPassed_ = false;
};

}  // namespace kiv
