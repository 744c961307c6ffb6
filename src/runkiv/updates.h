// Moves downloaded updates into place and checks the program files. An update that cannot be
// moved whole is put back, so that the earlier version runs and the update is tried again at the
// next start; a launcher that is killed finds the earlier version whole, or finishes the new one,
// at its next start. Nothing is started on an installation that is not one version whole.
#pragma once

#include "runkiv/launcher_lock.h"
#include "runkiv/move_journal.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

class Updater {
 public:
  // What it tells the user while `installation` is held waits until that is let go.
  Updater(const CRunKiv& run, LauncherLock& installation)
      : run_(run), installation_(installation), journal_(Launcher_Journal(run)) {}

  // False when what an update had moved could not all be put back: the launcher is to end, and
  // the next start puts back the rest.
  bool Apply_Pending_Updates();

  enum class Outcome { Installed, KeptEarlier, Stop };
  // KeptEarlier: the update is not installed, and the earlier version, whole, may start. Stop: the
  // launcher is to end; so it does when what was moved could not all be put back, which the next
  // start then finishes.
  // The installation's lock that the launcher holds is passed to the new version's first run, so
  // that it may update the installation.
  Outcome Apply_Next_Version();
  // For a next version whose first run is over, but whose launcher ended before it had taken the
  // steps after that run: takes them, and the version is Installed, so that the command that the
  // run left is run in the application's place. A start that cannot take them, as one of a user
  // who may only read the installation, keeps them for another, and starts the application.
  Outcome Finish_Next_Version();
  // False when the launcher is to end. Files that differ are the user's to judge, and while the
  // question waits for an answer the installation is let go, as nobody is to wait for a user; a
  // start that the user allows takes it again, and puts back a move that another start left cut
  // short.
  bool Verify_Program_Files() const;

 private:
  // Failed: the earlier version is whole again. NotPutBack: it is not, and the next start puts
  // back what is left.
  enum class Move { Done, NothingToList, Failed, NotPutBack };

  Move Apply_Update_Folder(const std::string& source, bool pending);
  Move Keep_Update();
  Move Put_Back();
  void Tell_Not_Installed(std::string_view update, std::string_view file, Move move) const;
  std::string NextVersionFolder() const;
  bool Run_Kiv_New(int installation) const;
  // False when updated.ver could not be made.
  bool Mark_First_Run_Over() const;
  bool UserAccepts(const std::vector<std::string>& differentFiles) const;

  const CRunKiv& run_;
  LauncherLock& installation_;
  MoveJournal journal_;
  std::string failedFile_;
  bool backstepsRotated_ = false;
};

}  // namespace kiv::runkiv
