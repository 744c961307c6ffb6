// The installation's lock as a launcher takes it: it tells the user that it waits, in the progress
// window, and why nothing starts when the wait is over.
#pragma once

#include "qz/base/updates/installation_lock.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

class LauncherLock {
 public:
  explicit LauncherLock(const CRunKiv& run) : run_(run) {}

  // False when the time was up or a signal came meanwhile; the user has then been told why
  // nothing starts. An installation that gives no lock guards nothing: the log says so, and the
  // launcher goes on as one alone would.
  bool Acquire(std::chrono::milliseconds limit = kInstallationWait);
  void Release() { lock_.Release(); }
  // See InstallationLock::Descriptor.
  int Descriptor() const { return lock_.Descriptor(); }

 private:
  const CRunKiv& run_;
  InstallationLock lock_;
};

}  // namespace kiv::runkiv
