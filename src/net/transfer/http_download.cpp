#include <sys/stat.h>

#include "net/transfer/http_transfer.h"
#include "net/transfer/task_thread.h"
#include "platform/archives/archive_files.h"
#include "platform/archives/gzip.h"
#include "platform/log_opening.h"
#include "qz/base/file_operations.h"
#include "qz/base/log_item.h"
#include "qz/base/text_compare.h"
#include "qz/base/updates/file_list.h"

namespace kiv {
namespace {

constexpr std::chrono::seconds kPauseWhileUnavailable{40};

MtaCode Judge_Head(const HttpHead& head, bool askedForRange) {
  if (head.status == http::kUnavailable) return MtaCode::Unavailable;
  const bool isFile =
      head.status == http::kOk || (askedForRange && head.status == http::kPartialContent);
  return isFile && head.lastModified && head.length ? MtaCode::Done : MtaCode::BadAnswer;
}

MtaCode While_Unavailable(const HttpClient& client, const std::string& path, std::stop_token stop,
                          const std::function<MtaCode()>& attempt) {
  while (true) {
    const MtaCode status = attempt();
    if (stop.stop_requested()) return MtaCode::Stopped;
    if (status != MtaCode::Unavailable) return status;
    Mta_Log("HTTP Unavailable. Retrying file {}.", Escape_Unprintable(client.Url(path)));
    if (!Sleep_For(kPauseWhileUnavailable, stop)) return MtaCode::Stopped;
    Mta_Trace("Reintenta bajar. Status {} luego del get {}", Number_Of(status),
              Escape_Unprintable(path));
  }
}

// The first answer tells whether the local file is the start of the remote one. If so it is
// dropped, and a second request asks for the rest.
class FileFetch {
 public:
  FileFetch(HttpClient& client, const MtaTransfer& transfer)
      : client_(client),
        transfer_(transfer),
        path_(Native_Path(transfer.localPath)),
        pacer_(transfer) {}

  MtaCode Run(std::stop_token stop) {
    Request(stop);
    if (offset_ > 0 && !status_) Request(stop);
    if (file_.IsOpen()) {
      // Also after a failure: it marks the file as a part of that version. The file written, not
      // whatever another user may have put at its name since.
      const timespec accessAndModification[] = {{0, UTIME_OMIT}, {serverTime_, 0}};
      futimens(file_.Get(), accessAndModification);
      file_.Close();
    }
    return status_.value_or(MtaCode::Done);
  }

 private:
  void Request(std::stop_token stop) {
    HttpRequest request{.path = transfer_.remotePath,
                        .onHead = [this](const HttpHead& head) { return OnHead(head); },
                        .onData = [this](std::string_view data) { return OnData(data); }};
    if (offset_ > 0) request.headers = {fmt::format("Range: bytes={}-", offset_)};
    const HttpAnswer answer = client_.Send(request, stop);
    if (answer.error == 0) return;
    status_ = file_.IsOpen() ? MtaCode::ReadFailed : MtaCode::NotSent;
    if (stop.stop_requested()) return;
    if (!file_.IsOpen()) return client_.LogSendFailure(request.path, answer);
    Mta_Log("Error {} reading file {}.", answer.error,
            Escape_Unprintable(client_.Url(request.path)));
  }

  bool End(MtaCode status) {
    status_ = status;
    return false;
  }

  bool OnHead(const HttpHead& head) {
    if (const MtaCode status = Judge_Head(head, offset_ > 0); status != MtaCode::Done) {
      // Only a file whose length is not told goes to the log; the rest is traced.
      if (head.lastModified && !head.length && status == MtaCode::BadAnswer) {
        Mta_Log("Error {} querying file content length of {}.", head.status,
                Escape_Unprintable(client_.Url(transfer_.remotePath)));
      } else {
        Mta_Trace("Error {} querying file time of {}.", head.status,
                  Escape_Unprintable(client_.Url(transfer_.remotePath)));
      }
      return End(status);
    }
    serverTime_ = *head.lastModified;
    length_ = *head.length;
    if (offset_ == 0) {
      std::optional<uint64_t> present;
      if (!BytesPresent(present)) return End(MtaCode::LocalFileNotOpened);
      if (present) {
        if (*present == length_) return End(MtaCode::Done);
        offset_ = *present;
        if (offset_ > 0) return false;
      }
    }
    if (transfer_.localPath.empty() || length_ == 0) return End(MtaCode::NothingToFetch);
    const bool appends = head.status == http::kPartialContent;
    if (appends && head.rangeStart != offset_) return End(MtaCode::BadAnswer);
    return OpenFile(appends) || End(MtaCode::LocalFileNotOpened);
  }

  // How much of the remote file the local one holds, when it is known or said to be that file,
  // which stays open to be written on. Other users may write the folder, as an installation's
  // temporary one: the file is taken where it stands, and a link or a pipe that one of them may
  // have put at its name is refused, or this user's own file that it leads to would be measured
  // and appended to. False when refused.
  bool BytesPresent(std::optional<uint64_t>& present) {
    const LogOpening opening =
        Open_To_Append(path_.c_str(), 0, 0, {.makesMissing = false, .takesNonFiles = false});
    if (opening.refusal != LogRefusal::None) {
      Mta_Log("Error: {} {} is not a file of its own: {}. {} is not fetched.",
              Number_Of(MtaCode::LocalFileNotOpened), path_.string(), Why_Not_Opened(opening),
              client_.Url(transfer_.remotePath));
      return false;
    }
    // Missing, or not to be written by this user: it is made anew.
    if (!opening.IsOpen()) return true;
    present_ = File(opening.descriptor);
    struct stat status {};
    const bool known = fstat(present_.Get(), &status) == 0;
    const auto size = static_cast<uint64_t>(status.st_size);
    const std::time_t age = serverTime_ - status.st_mtime;
    if (known && size <= length_ && (transfer_.resume || age == 0 || age == 1)) {
      present = size;
    } else {
      present_.Close();
    }
    return true;
  }

  bool OpenFile(bool appends) {
    if (appends) {
      Mta_Trace("Reanudar bajada de {}, tamanio a bajar: {}",
                Escape_Unprintable(transfer_.localPath), length_);
      // The rest goes on the file that was measured, and only while it holds what it held.
      uint64_t size = 0;
      if (Failed(present_.Size(size)) || size != offset_) return false;
      file_ = std::move(present_);
      return true;
    }
    present_.Close();
    Create_Parent_Directories(path_);
    File_Operation(FileOperation::Delete, transfer_.localPath);
    return !Failed(file_.Open(path_, O_WRONLY | O_CREAT | O_EXCL));
  }

  bool OnData(std::string_view data) {
    if (Failed(file_.Write(data))) return End(MtaCode::NotPlaced);
    pacer_.Add(data.size(), length_);
    return true;
  }

  HttpClient& client_;
  const MtaTransfer& transfer_;
  const fs::path path_;
  ProgressPacer pacer_;
  // What stood at the local name, open for appending, while it may be resumed.
  File present_;
  File file_;
  std::optional<MtaCode> status_;
  std::time_t serverTime_ = 0;
  uint64_t length_ = 0;
  uint64_t offset_ = 0;
};

// A file whose name lacks ".gz" keeps its name.
MtaCode Unpack(const MtaTransfer& transfer) {
  constexpr std::string_view kExtension = ".gz";
  const std::string& local = transfer.localPath;
  const bool hasExtension = Ends_With_No_Case(local, kExtension);
  const std::string unpacked =
      hasExtension ? local.substr(0, local.size() - kExtension.size()) : local;
  const std::string packed = hasExtension ? local : local + ".gz";
  if (!hasExtension && Failed(File_Operation(FileOperation::Move, local, packed, /*clear=*/true)))
    return MtaCode::NotPlaced;

  Mta_Trace("Get: unziping {}", Escape_Unprintable(packed));
  if (Failed(Gunzip_File(Native_Path(packed)))) {
    if (!hasExtension) File_Operation(FileOperation::Rename, packed, local);
    return MtaCode::NotPlaced;
  }
  if (!transfer.expectedCrc) return MtaCode::Done;
  const uint32_t crc = File_Crc32(unpacked);
  if (crc == *transfer.expectedCrc) return MtaCode::Done;
  Mta_Log("archivo: {}  crc_local: {} crc_aa: {}", Escape_Unprintable(unpacked), crc,
          *transfer.expectedCrc);
  File_Operation(FileOperation::Delete, unpacked);
  return MtaCode::NotPlaced;
}

}  // namespace

// The paths of an update's files hold the names that its list gave, which the trace escapes.
MtaCode Mta_Download(HttpClient& client, const MtaTransfer& transfer, std::stop_token stop) {
  Mta_Trace("Get: DownLoading from -{}- {}", Escape_Unprintable(client.Url(transfer.remotePath)),
            Escape_Unprintable(transfer.localPath));
  const TransferTimer timer;
  const MtaCode status = While_Unavailable(client, transfer.remotePath, stop,
                                           [&] { return FileFetch(client, transfer).Run(stop); });
  if (status != MtaCode::Done) return status;
  timer.TraceEnd("Get: El Download", transfer.localPath);
  return transfer.packed ? Unpack(transfer) : status;
}

MtaCode Mta_Head_Check(HttpClient& client, const std::string& path, HttpHead& head,
                       std::stop_token stop) {
  return While_Unavailable(client, path, stop, [&] {
    const HttpAnswer answer =
        client.Send({.path = path, .onHead = [](const HttpHead&) { return false; }}, stop);
    head = answer.head;
    if (answer.error == 0) return Judge_Head(head, /*askedForRange=*/false);
    if (!stop.stop_requested()) client.LogSendFailure(path, answer);
    return MtaCode::NotSent;
  });
}

}  // namespace kiv
