// The agent of one HTTP(S) connection. A controller thread checks the connection, takes the
// requests and hears the results; one worker downloads and another uploads, each a file at a time.
#pragma once

#include "net/messages/message_hooks.h"
#include "net/transfer/http_transfer.h"
#include "net/transfer/task_thread.h"
#include "net/transfer/update_check.h"

namespace kiv {

class MtaAgent {
 public:
  explicit MtaAgent(NetConnection connection);
  ~MtaAgent();

  // `target` is the local file itself.
  void Download(DownloadRequest request);
  void Upload(UploadRequest request);
  void CheckDirectory(DirectoryCheck request);

 private:
  struct Worker {
    HttpClient client;
    TaskThread thread{};
  };

  // Files that share one count of progress and can be abandoned together.
  struct Job {
    // Null for a file that the program asked for itself.
    std::unique_ptr<UpdateCheck> check;
    std::stop_source stop;
    uint64_t bytesDone = 0;
    std::time_t start = 0;
    std::time_t lastReport = 0;
  };
  using JobPtr = std::shared_ptr<Job>;
  using Mover = std::function<MtaCode(HttpClient&, const MtaTransfer&, std::stop_token)>;

  // All of these run on the controller.
  std::string RemotePath(std::string directory, std::string_view name) const;
  void Queue(Worker& worker, const JobPtr& job, MtaTransfer transfer, bool urgent, Mover move,
             std::function<void(MtaCode)> onEnd);
  void ReportProgress(Job& job, const std::string& name, uint64_t step, uint64_t size);
  void ReportEnd(const MtaTransfer& transfer, MtaCode status, MtaCode success,
                 MtaEventRecord record) const;
  void BeginCheck(const DirectoryCheck& request);
  void OnUpdateFile(const JobPtr& job, const MtaTransfer& transfer, MtaCode status, bool isLast);
  void StartDeferredCheck();

  NetConnection connection_;  // changed only before the first request is taken
  const bool postsUploads_;
  std::stop_source stop_;
  JobPtr runningCheck_;
  std::optional<DirectoryCheck> deferredCheck_;
  bool backstepsRotated_ = false;

  Worker controller_{HttpClient(connection_)};
  Worker downloader_{HttpClient(connection_)};
  Worker uploader_{HttpClient(connection_)};
};

}  // namespace kiv
