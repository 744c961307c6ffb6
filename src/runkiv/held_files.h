// Gets an update past the files that running programs hold. A held file is tried again and again;
// after five seconds those programs are asked to end, and at the time-out it is renamed away.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "qz/base/file_operations.h"
#include "runkiv/run_kiv.h"
#include "runkiv/windows.h"

namespace kiv::runkiv {

class HeldFiles {
 public:
  HeldFiles(const CRunKiv& run, Progress& progress) : run_(run), progress_(progress) {}

  // For Tree_Copy. Any error but a held or a vanished file stops the move.
  TreeProgress Copy_Progress_Callback(const std::string& target, WinError outcome);

  bool HasFailed() const { return failed_; }
  // The file that stopped the move, if one did.
  const std::string& FailedFile() const { return failedFile_; }

 private:
  struct Wait {
    std::chrono::microseconds since;
    std::chrono::seconds timeOut{60};
    bool askedToEnd = false;
    std::optional<fs::path> renamedTo;
  };

  TreeProgress KeepWaiting(const std::string& target);
  TreeProgress RenameAway(const std::string& target);
  TreeProgress GiveUp(const std::string& target, WinError error);
  void AskHoldersToEnd(const std::string& target);
  void Request_Terminate() const;
  void Stop_Daemons_For(const std::string& target);
  void Restart_Daemons(const std::string& target);

  const CRunKiv& run_;
  Progress& progress_;
  std::optional<Wait> wait_;
  std::vector<std::string> stoppedDaemons_;
  std::string failedFile_;
  bool failed_ = false;
};

}  // namespace kiv::runkiv
