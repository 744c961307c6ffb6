// One "REVISAR DIRECTORIO": bringing a directory up to the version that the server publishes. Files
// come into tmp\VERSION\NAME, are checked and moved to versions\VERSION\NAME, and from there are
// either installed or left for the launcher. It runs on an agent's controller, and posts its own
// events.
#pragma once

#include "net/messages/message_hooks.h"
#include "net/transfer/http_transfer.h"
#include "net/transfer/update_list.h"
#include "qz/base/updates/installation_lock.h"
#include "qz/base/updates/move_journal.h"

namespace kiv {

class UpdateCheck {
 public:
  // All the updates of one agent share a backstep; the flag says that it has been begun.
  UpdateCheck(const DirectoryCheck& request, HttpClient& client, bool& backstepsRotated);

  // The files to download, in order. With none, the check has ended.
  std::vector<MtaTransfer> Mta_Update_Check(std::stop_token stop);

  // False when the check has ended. `stop` cuts short a wait for the installation.
  bool TakeResult(const MtaTransfer& transfer, MtaCode status, bool isLast, std::stop_token stop);

  MtaEventRecord Record(std::string file = {}) const;
  uint64_t TotalBytes() const { return totalBytes_; }

 private:
  bool Mta_Read_Version();
  std::optional<std::string> ChkAARemoto(std::stop_token stop);
  std::vector<MtaTransfer> Mta_Queue_Update_Set(const UpdateSet& set);
  MtaTransfer TransferOf(const std::string& name) const;
  bool MoveToDestination(const std::string& name);
  bool WithdrawMarkers(std::stop_token stop) const;
  // With a journal, the move is one over the installation, and keeps backsteps.
  bool MoveOrFail(const std::string& source, const std::string& folder,
                  MoveJournal* journal = nullptr);
  void Install(std::stop_token stop);
  bool InstallAtOnce();
  bool TakeInstallation(InstallationLock& installation, std::stop_token stop) const;
  bool PutBackInterruptedMove() const;
  bool WriteMarker(const std::string& path, std::string_view text, bool keepsExisting) const;
  bool WriteBackstepMarkers(bool keepsType) const;
  bool WriteMarkers(bool keepsExisting) const;
  void Fail(MtaCode reason, std::string file) const;

  std::string Destination() const;
  std::string Temporary() const;

  HttpClient& client_;
  bool& backstepsRotated_;
  std::string base_;
  std::string directory_;
  std::string versionFile_;
  std::string version_;
  std::optional<std::string> remoteVersion_;
  UpdateMode mode_;
  uint32_t filesInSet_ = 0;
  uint32_t filesDone_ = 0;
  uint64_t totalBytes_ = 0;
};

}  // namespace kiv
