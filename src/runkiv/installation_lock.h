// The lock of an installation: whoever moves an update into it, puts one back or rolls it back
// holds it, so that launchers from other folders, of other users or on other machines that share
// the installation never move, put back or start over one another's work. It is an OS lock on a
// file of the installation itself, versions/lock, so it ends with its holder however that ends,
// and reaches every machine to which the share carries locks. Its holder also leaves a holder mark
// beside it, so that a launcher on a share that does not carry locks between machines still waits
// for one of another machine.
#pragma once

#include <chrono>
#include <optional>
#include <random>

#include <unistd.h>

#include "platform/file.h"
#include "platform/holder_mark.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

// As long as a launcher waits for a main program that has not ended.
inline constexpr std::chrono::seconds kInstallationWait{60};

class InstallationLock {
 public:
  explicit InstallationLock(const CRunKiv& run) : run_(run) {}

  // Waits up to `limit` for another holder to let go, and tells the user that it waits. False
  // when the time was up or a signal came meanwhile; the user has then been told why nothing
  // starts. An installation that gives no lock, as a folder that this user cannot write or a
  // share that keeps no locks, guards nothing: the log says so, and the launcher goes on as one
  // alone would.
  bool Acquire(std::chrono::milliseconds limit = kInstallationWait);
  void Release();

 private:
  enum class Attempt { Held, Busy, Unavailable };
  Attempt Try(const fs::path& path);
  bool Go_On_Unguarded(std::string_view path);

  const CRunKiv& run_;
  File file_;
  std::optional<HolderMark> mark_;
  // Whose mark says that it holds the installation, where its lock cannot be seen.
  std::string beyondLocks_;
  std::minstd_rand random_{static_cast<unsigned>(getpid())};
  int error_ = 0;
};

}  // namespace kiv::runkiv
