#include <sys/stat.h>

#include "net/transfer/byte_counter.h"
#include "net/transfer/http_transfer.h"
#include "platform/archives/gzip.h"
#include "qz/base/log_item.h"

namespace kiv {
namespace {

// Servers are known to rely on every byte of this form, so no library builds it.
constexpr std::string_view kPartStart = "\r\n--_boundary_\r\nContent-Disposition: form-data; name=";
constexpr std::string_view kFormEnd = "\r\n--_boundary_--\r\n";
constexpr size_t kLongestAnswer = 1 << 20;

std::string Form_Start(const UploadForm& form, const std::string& localPath,
                       const struct stat& file) {
  std::string text;
  const auto add = [&](std::string_view name, const auto& value) {
    text += fmt::format("{}\"{}\"\r\n\r\n{}", kPartStart, name, value);
  };
  add("dir", fmt::format("/{}/", form.directory));
  add("name_file", localPath);
  add("ctime", static_cast<uint32_t>(file.st_ctime));
  add("mtime", static_cast<uint32_t>(file.st_mtime));
  add("atime", static_cast<uint32_t>(file.st_atime));
  return text +
         fmt::format(
             "{}\"upload\"; filename=\"{}\"\r\nContent-Type: application/octet-stream\r\n\r\n",
             kPartStart, localPath);
}

// A file between two texts.
struct UploadBody {
  std::string before;
  File file;
  uint64_t fileSize = 0;
  std::string_view after;

  uint64_t Size() const { return before.size() + fileSize + after.size(); }

  std::optional<size_t> Read(uint64_t offset, std::span<char> buffer) const {
    if (offset < before.size()) return before.copy(buffer.data(), buffer.size(), offset);
    offset -= before.size();
    if (offset >= fileSize) return after.copy(buffer.data(), buffer.size(), offset - fileSize);
    std::string piece;
    if (Failed(file.ReadAt(offset, std::min<uint64_t>(buffer.size(), fileSize - offset), piece)) ||
        piece.empty())
      return std::nullopt;
    return piece.copy(buffer.data(), buffer.size());
  }
};

MtaCode Judge_Answer(const HttpClient& client, const std::string& path, const HttpAnswer& answer,
                     bool bodyBegun, std::string_view text) {
  if (answer.head.status == http::kUnavailable) return MtaCode::Unavailable;
  if (answer.error != 0 && !bodyBegun) {
    Mta_Log(R"(Error {} sending request_ex to server "{}".)", answer.error, client.Url(""));
    return MtaCode::NotSent;
  }
  if (answer.error != 0) {
    Mta_Log("Error {} writing file {}.", answer.error, client.Url(path));
    return MtaCode::BodyNotWritten;
  }
  // The server's words, which may hold line ends and terminal controls.
  if (!text.empty()) Mta_Trace("{}", Escape_Unprintable(text));
  const bool succeeded = answer.head.status / 100 == http::kOk / 100;
  return succeeded && (text.empty() || text.find("created") != text.npos) ? MtaCode::Done
                                                                          : MtaCode::BodyNotWritten;
}

MtaCode Mta_Put_File_Body(HttpClient& client, const MtaTransfer& transfer,
                          const std::optional<UploadForm>& form, std::stop_token stop) {
  const fs::path path = Native_Path(transfer.localPath);
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return MtaCode::LocalFileMissing;
  UploadBody body{.fileSize = static_cast<uint64_t>(status.st_size)};
  if (const WinError error = body.file.Open(path, O_RDONLY); Failed(error)) {
    Mta_Log("Error {} opening the file to upload {}.", Number_Of(error),
            client.Url(transfer.remotePath));
    return MtaCode::LocalFileNotOpened;
  }

  HttpRequest request{.verb = "PUT", .path = transfer.remotePath};
  if (form) {
    request = {.verb = "POST",
               .path = form->path,
               .headers = {R"(Content-Type: multipart/form-data; boundary="_boundary_")",
                           "Content-Transfer-Encoding: 8bit"}};
    body.before = Form_Start(*form, transfer.localPath, status);
    body.after = kFormEnd;
  }
  ProgressPacer pacer(transfer);
  bool bodyBegun = false;
  request.body = HttpBody{body.Size(), [&](uint64_t offset, std::span<char> buffer) {
                            bodyBegun = true;
                            const std::optional<size_t> count = body.Read(offset, buffer);
                            TQ_Count_Bytes(count.value_or(0));
                            pacer.Add(count.value_or(0), body.fileSize);
                            return count;
                          }};
  std::string text;
  request.onData = [&](std::string_view data) { return text.append(data).size() < kLongestAnswer; };

  const HttpAnswer answer = client.Send(request, stop);
  return stop.stop_requested() ? MtaCode::Stopped
                               : Judge_Answer(client, request.path, answer, bodyBegun, text);
}

}  // namespace

MtaCode Mta_Upload(HttpClient& client, MtaTransfer transfer, const std::optional<UploadForm>& form,
                   std::stop_token stop) {
  const std::string_view verb = form ? "Post" : "Put";
  if (transfer.packed) {
    Mta_Trace("{}: ziping  {}", verb, transfer.localPath);
    // A failure is no error: an upload that is repeated sends what the first one packed.
    Gzip_File(Native_Path(transfer.localPath));
    transfer.localPath += ".gz";
    transfer.remotePath += ".gz";
  }
  Mta_Trace("{}: Uploadfile a -{}- de {}", verb, client.Url(transfer.remotePath),
            transfer.localPath);
  const TransferTimer timer;
  const MtaCode status = Mta_Put_File_Body(client, transfer, form, stop);
  if (status == MtaCode::Done)
    timer.TraceEnd(fmt::format("{}: El Upload", verb), transfer.localPath);
  Mta_Trace("{0}: Informa a Mta de Status {1} luego del {0} {2}", verb, Number_Of(status),
            transfer.localPath);
  return status;
}

}  // namespace kiv
