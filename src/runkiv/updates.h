// Moves downloaded updates into place and checks the program files. Every step can be repeated, so
// a launcher that is killed finishes the work at its next start.
#pragma once

#include "runkiv/run_kiv.h"

namespace kiv::runkiv {

class Updater {
 public:
  explicit Updater(const CRunKiv& run) : run_(run), backstepsRotated_(run.ResumesUpdate()) {}

  // False when the main program must not be started; the log says why.
  bool Apply_Pending_Updates();
  bool Apply_Next_Version();
  bool Verify_Program_Files() const;

 private:
  enum class Move { Done, NothingToList, Failed };

  Move Apply_Update_Folder(const std::string& source);
  std::string NextVersionFolder() const;
  bool CheckNextVersion() const;
  bool Run_Kiv_New() const;
  bool UserAccepts(const std::vector<std::string>& differentFiles) const;

  const CRunKiv& run_;
  bool backstepsRotated_;
};

}  // namespace kiv::runkiv
