// One file to or from a web server. These block, and answer Done or why not.
#pragma once

#include <chrono>

#include "net/transfer/http_client.h"
#include "net/transfer/transfer_events.h"

namespace kiv {

struct MtaTransfer {
  std::string name;
  std::string remotePath;
  std::string localPath;
  bool packed = false;  // gzip: a download is unpacked, and an upload packed first
  bool resume = false;
  // Of the unpacked download.
  std::optional<uint32_t> expectedCrc;
  // About once a second, with the bytes moved since the last call and the size of the body.
  std::function<void(uint64_t step, uint64_t size)> onProgress = [](uint64_t, uint64_t) {};
};

// Goes on where an interrupted download of the same file stopped. While the server is unavailable
// it waits and asks again. The file gets the server's time.
MtaCode Mta_Download(HttpClient& client, const MtaTransfer& transfer, std::stop_token stop);

// Packing replaces the local file. With a form the file is posted, and otherwise put.
struct UploadForm {
  std::string path;
  std::string directory;
};
MtaCode Mta_Upload(HttpClient& client, MtaTransfer transfer, const std::optional<UploadForm>& form,
                   std::stop_token stop);

// The time and size of a remote file; it waits for an unavailable server too.
MtaCode Mta_Head_Check(HttpClient& client, const std::string& path, HttpHead& head,
                       std::stop_token stop);

// Traces how long a transfer took.
class TransferTimer {
 public:
  void TraceEnd(std::string_view what, const std::string& localPath) const;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Passes a transfer's bytes on to its onProgress at the pace promised.
class ProgressPacer {
 public:
  explicit ProgressPacer(const MtaTransfer& transfer) : transfer_(transfer) {}
  void Add(uint64_t count, uint64_t size);

 private:
  const MtaTransfer& transfer_;
  std::time_t second_ = 0;
  uint64_t untold_ = 0;
};

}  // namespace kiv
