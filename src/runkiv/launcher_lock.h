// The installation's lock as a launcher takes it: it tells the user that it waits, in the progress
// window, and why nothing starts when the wait is over. Nobody is to wait for a user: what the
// launcher tells the user while it holds the installation is shown once it lets go.
#pragma once

#include <string>
#include <vector>

#include "kiv/notices/notices.h"
#include "qz/base/updates/installation_lock.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

class LauncherLock {
 public:
  explicit LauncherLock(const CRunKiv& run) : run_(run) {}
  LauncherLock(const LauncherLock&) = delete;
  LauncherLock& operator=(const LauncherLock&) = delete;
  // On every path that ends the launcher, the boxes held back are shown too.
  ~LauncherLock() { Release(); }

  // False when the time was up or a signal came meanwhile; the user has then been told why
  // nothing starts, also when this user may change the installation but not take its lock for
  // writing. An installation that gives no lock guards nothing: the log says so, and the
  // launcher goes on as one alone would.
  bool Acquire(std::chrono::milliseconds limit = kInstallationWait);
  // Lets the installation go, and then shows the boxes that Tell held back, in their order.
  void Release();
  // A box with the single button "&Aceptar": at once while the installation is not held, else
  // once it is let go. What the log says of it is the caller's to write at once.
  void Tell(std::string_view caption, std::string text, BoxIcon icon);
  // See InstallationLock::Descriptor.
  int Descriptor() const { return lock_.Descriptor(); }

 private:
  struct Notice {
    std::string caption;
    std::string text;
    BoxIcon icon;
  };

  bool Refuse();
  bool Refuse_Standing(const std::string& path, const std::string& standing);

  const CRunKiv& run_;
  InstallationLock lock_;
  std::vector<Notice> heldBack_;
};

}  // namespace kiv::runkiv
