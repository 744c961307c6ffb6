/*
 * Turns requests to download, upload or check a directory into transfers on two worker threads,
 * and turns their outcome into event records. A public call only posts to the controller thread,
 * which builds the transfer and hands it to a worker through Queue. Progress and results travel
 * back as further posts to the controller, so the state of the running and the deferred check is
 * touched on that one thread and needs no lock. A check is one job of many files, while a
 * requested download or upload is a job of its own.
 */
#include "net/transfer/agent.h"

#include "qz/base/env.h"
#include "qz/base/log_item.h"
#include "qz/base/path_names.h"

namespace kiv {
namespace {

constexpr std::string_view kDefaultUploadDirectory = "archivos_bajados";
constexpr std::time_t kSecondsBetweenReports = 2;

// A leading "~" stands for the user's own folder: for the user "ana", "~/x" becomes "bond/ana/x".
// Without a user name, or without the "~", the directory passes through unchanged.
std::string Mta_Bond_Path(const NetConnection& connection, std::string directory) {
  const std::string user = Http_User_Name(connection);
  return user.empty() || !directory.starts_with('~')
             ? directory
             : fmt::format("bond/{}{}", user, directory.substr(1));
}

}  // namespace

// The connection is tried on the controller, so the constructor returns before the outcome is
// known and the outcome comes as an event. A failure changes only which event is posted; the agent
// still takes requests. Whether uploads go as forms is settled here once for the agent's life.
MtaAgent::MtaAgent(NetConnection connection)
    : connection_(std::move(connection)), postsUploads_(Get_Env("QZUSEPOST").has_value()) {
  controller_.thread.Post([this] {
    const bool usable = Init_Connection_Handles(connection_, stop_.get_token());
    if (stop_.stop_requested()) return;
    Mta_Post_Connection_Event(
        usable ? NetEventKind::AgentConnected : NetEventKind::AgentConnectFailed, connection_.code);
  });
}

MtaAgent::~MtaAgent() {
  // Requested before the threads are stopped, so that a transfer under way is told to end instead
  // of being waited for to its last byte.
  stop_.request_stop();
  for (Worker* worker : {&controller_, &downloader_, &uploader_}) worker->thread.Stop();
}

// With an mta_dir of "web" and the user "ana", directory "~/x" and name "a.txt" give
// "/web/bond/ana/x/a.txt".
std::string MtaAgent::RemotePath(std::string directory, std::string_view name) const {
  return fmt::format("/{}/{}/{}", connection_.mta_dir,
                     Mta_Bond_Path(connection_, std::move(directory)), name);
}

void MtaAgent::Download(DownloadRequest request) {
  controller_.thread.Post([this, request = std::move(request)] {
    const MtaTransfer transfer{.name = request.file,
                               .remotePath = RemotePath(request.source, request.file),
                               .localPath = request.target,
                               .packed = request.decompress != 0,
                               .resume = request.resume != 0};
    Mta_Trace("Asigna Requerimiento de Get {}", Escape_Unprintable(transfer.localPath));
    // A fresh job per request keeps its byte count apart, and abandoning a check leaves this
    // download alone.
    Queue(downloader_, std::make_shared<Job>(), transfer, request.priority != 0, Mta_Download,
          [this, transfer](MtaCode status) {
            Mta_Trace("Informa a Mta de Status {} luego del get {}", Number_Of(status),
                      Escape_Unprintable(transfer.localPath));
            ReportEnd(transfer, status, MtaCode::Downloaded,
                      {.serverAddress = connection_.address});
          });
  });
}

void MtaAgent::Upload(UploadRequest request) {
  if (request.target.empty()) request.target = kDefaultUploadDirectory;
  if (request.name.empty()) request.name = File_Name_Part(request.file);
  controller_.thread.Post([this, request = std::move(request)] {
    const MtaTransfer transfer{.name = request.name,
                               .remotePath = RemotePath(request.target, request.name),
                               .localPath = request.file,
                               .packed = request.compress != 0};
    // Stays empty for a plain PUT. When set, it carries the address that takes the form and the
    // directory, in which "~" is already replaced.
    std::optional<UploadForm> form;
    if (postsUploads_)
      form = {fmt::format("/{}/upload", connection_.mta_dir),
              Mta_Bond_Path(connection_, request.target)};
    Mta_Trace("Asigna Requerimiento de {} {}", form ? "Post" : "Put", transfer.localPath);
    Queue(
        uploader_, std::make_shared<Job>(), transfer, request.priority != 0,
        [form](HttpClient& client, const MtaTransfer& file, std::stop_token stop) {
          return Mta_Upload(client, file, form, stop);
        },
        [this, transfer](MtaCode status) {
          ReportEnd(transfer, status, MtaCode::Uploaded, {.serverAddress = connection_.address});
        });
  });
}

void MtaAgent::CheckDirectory(DirectoryCheck request) {
  controller_.thread.Post([this, request = std::move(request)] {
    // Only one check runs at a time. A later one waits in a single slot, so a third request
    // overwrites the second, and the running check is abandoned at the next news from a worker.
    if (!runningCheck_) return BeginCheck(request);
    Mta_Post_Record(MtaCode::CheckDeferred, runningCheck_->check->Record());
    deferredCheck_ = request;
  });
}

void MtaAgent::Queue(Worker& worker, const JobPtr& job, MtaTransfer transfer, bool urgent,
                     Mover move, std::function<void(MtaCode)> onEnd) {
  // Any news from a worker is the moment at which a deferred check takes the running one's place.
  const auto tellController = [this, job](std::function<void()> news) {
    controller_.thread.Post([this, job, news] {
      // Judged when the news reaches the controller, not when the worker sent it, since the check
      // may have been replaced or stopped in between. News of such a job is dropped.
      const bool isSuperseded = job == runningCheck_ && deferredCheck_;
      if (!isSuperseded && !job->stop.stop_requested()) news();
      StartDeferredCheck();
    });
  };
  transfer.onProgress = [this, job, tellController, name = transfer.name](uint64_t step,
                                                                          uint64_t size) {
    tellController([=, this] { ReportProgress(*job, name, step, size); });
  };
  worker.thread.Post(
      [=, this, &client = worker.client] {
        // Ties the job to the agent's stop. If the agent is already stopping, the callback runs
        // right here in the constructor, so the test below also skips files still waiting in the
        // queue.
        const std::stop_callback stopWithAgent(stop_.get_token(),
                                               [&] { job->stop.request_stop(); });
        if (job->stop.stop_requested()) return;
        const MtaCode status = move(client, transfer, job->stop.get_token());
        tellController([=] { onEnd(status); });
      },
      urgent);
}

void MtaAgent::ReportProgress(Job& job, const std::string& name, uint64_t step, uint64_t size) {
  const std::time_t now = std::time(nullptr);
  // The first bytes are told at once, and then no more often than every few seconds.
  if (job.start == 0) job.start = now;
  job.bytesDone += step;
  // Times are whole seconds, so the next report comes after 3 at the earliest. The test for zero
  // bytes also guards the division below, and as lastReport is not yet set then, the first real
  // bytes are still told at once.
  if (now - job.lastReport <= kSecondsBetweenReports || job.bytesDone == 0) return;
  job.lastReport = now;

  const uint64_t total = job.check ? job.check->TotalBytes() : size;
  // Clamped, so that receiving more than the announced size gives zero bytes left and not a huge
  // unsigned number.
  const uint64_t bytesLeft = total - std::min(job.bytesDone, total);
  MtaEventRecord record =
      job.check ? job.check->Record() : MtaEventRecord{.serverAddress = connection_.address};
  record.file = name;
  record.total = static_cast<uint32_t>(total);
  record.done = static_cast<uint32_t>(job.bytesDone);
  // Assumes the average speed so far: 1000 of 5000 bytes in 4 seconds leave 4 * 4000 / 1000 = 16
  // seconds. The result is at least 1, even when nothing is left.
  record.secondsLeft = static_cast<uint32_t>(
      std::max<uint64_t>(static_cast<uint64_t>(now - job.start) * bytesLeft / job.bytesDone, 1));
  Mta_Post_Record(MtaCode::Progress, record);
}

// `success` is both the code posted when the status is Done and the mark of which kind of transfer
// this was, for the log and the verb. On failure the status itself is posted.
void MtaAgent::ReportEnd(const MtaTransfer& transfer, MtaCode status, MtaCode success,
                         MtaEventRecord record) const {
  record.file = transfer.name;
  if (status == MtaCode::Done) return Mta_Post_Record(success, record);
  if (Log_Is_On()) {
    const char* kind = success == MtaCode::Uploaded     ? "Upload"
                       : success == MtaCode::Downloaded ? "Download"
                                                        : "Download_ChkDir";
    Mta_Log("Error: {} in {} {}", Number_Of(status), kind,
            Escape_Unprintable(controller_.client.Url(transfer.remotePath)));
  }
  record.verb = success == MtaCode::Uploaded ? "PUT" : "GET";
  Mta_Post_Record(status, record);
}

void MtaAgent::BeginCheck(const DirectoryCheck& request) {
  const auto job = std::make_shared<Job>();
  job->check = std::make_unique<UpdateCheck>(request, controller_.client, backstepsRotated_);
  const std::vector<MtaTransfer> files = job->check->Mta_Update_Check(stop_.get_token());
  // Nothing to fetch means no running check, so the next request begins at once.
  if (files.empty()) return;
  runningCheck_ = job;
  for (const MtaTransfer& file : files) {
    Queue(downloader_, job, file, /*urgent=*/false, Mta_Download,
          [this, job, file, isLast = &file == &files.back()](MtaCode status) {
            OnUpdateFile(job, file, status, isLast);
          });
  }
}

void MtaAgent::OnUpdateFile(const JobPtr& job, const MtaTransfer& transfer, MtaCode status,
                            bool isLast) {
  Mta_Trace("{} {} luego del {} {}",
            Is_Fatal(status) ? "Error fatal Status" : "Informa a Mta de Status", Number_Of(status),
            Is_Fatal(status) ? "Get" : "get", Escape_Unprintable(transfer.localPath));
  // Only failures are reported here, so UpdateFileDone serves just to name the kind in the log; a
  // file that went well is left to TakeResult.
  if (status != MtaCode::Done)
    ReportEnd(transfer, status, MtaCode::UpdateFileDone, job->check->Record());
  if (job->check->TakeResult(transfer, status, isLast, stop_.get_token())) return;
  // Files of this check still queued see the stop and are skipped without news. The callbacks
  // share ownership of the job, so it outlives the reset below.
  job->stop.request_stop();
  runningCheck_.reset();
}

void MtaAgent::StartDeferredCheck() {
  if (!deferredCheck_) return;
  // Both slots are emptied before the new check begins: the old job's late news is dropped, and if
  // the new check finds no files, none is left marked as running.
  if (runningCheck_) std::exchange(runningCheck_, nullptr)->stop.request_stop();
  BeginCheck(*std::exchange(deferredCheck_, std::nullopt));
}

}  // namespace kiv
