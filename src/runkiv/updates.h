// Moves downloaded updates into place and checks the program files. An update that cannot be
// moved whole is put back, so that the earlier version runs and the update is tried again at the
// next start; a launcher that is killed finds the earlier version whole, or finishes the new one,
// at its next start.
#pragma once

#include "runkiv/move_journal.h"
#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

class Updater {
 public:
  explicit Updater(const CRunKiv& run) : run_(run), journal_(run) {}

  void Apply_Pending_Updates();

  enum class Outcome { Installed, KeptEarlier, Stop };
  // KeptEarlier: the update is not installed, and the earlier version may start; it is whole
  // unless what was moved could not all be put back, which the next start then finishes. Stop: the
  // launcher is to end.
  Outcome Apply_Next_Version();
  bool Verify_Program_Files() const;

 private:
  // Failed: the earlier version is whole again. NotPutBack: it is not, and the next start puts
  // back what is left.
  enum class Move { Done, NothingToList, Failed, NotPutBack };

  Move Apply_Update_Folder(const std::string& source, bool pending);
  void Keep_Update();
  Move Put_Back();
  void Tell_Not_Installed(std::string_view update, std::string_view file, Move move) const;
  std::string NextVersionFolder() const;
  bool Run_Kiv_New() const;
  bool UserAccepts(const std::vector<std::string>& differentFiles) const;

  const CRunKiv& run_;
  MoveJournal journal_;
  std::string failedFile_;
  bool backstepsRotated_ = false;
};

}  // namespace kiv::runkiv
