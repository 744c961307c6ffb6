#include "net/transfer/file_sender.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>

#include "net/transfer/byte_counter.h"
#include "net/transfer/task_thread.h"
#include "platform/archives/zip.h"
#include "qz/base/directories.h"
#include "qz/base/file_operations.h"
#include "qz/base/text_compare.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

using namespace std::chrono;

constexpr int kBitsPerByte = 8;
constexpr int64_t kBitsPerKilobit = 1000;

// Shares a budget of bytes for each interval with whatever else the process sends. While other
// traffic takes the whole budget, one message of the budget still goes every kLongestPause, so that
// the receiver, which gives up on a sender that it has not heard from for a while, does not.
class Pacer {
 public:
  explicit Pacer(uint32_t kilobitsPerSecond)
      : budget_(static_cast<int>(kilobitsPerSecond) * interval_ / kBitsPerByte) {}

  // Waits until a message fits, and gives its size; nothing when cancelled.
  std::optional<size_t> NextRoom(std::stop_token cancel) {
    while (Sleep_For(milliseconds(interval_), cancel)) {
      const uint32_t count = TQ_Counted_Bytes();
      const auto used = static_cast<int32_t>(count - std::exchange(lastCount_, count));
      const int room = budget_ - used;
      if (used < 0 || room <= kSmallestRoom) {
        if (steady_clock::now() - lastRoom_ < kLongestPause) continue;
        lastRoom_ = steady_clock::now();
        return std::clamp(budget_, kSmallestRoom + 1, kLargestRoom);
      }
      if (room > kLargestRoom) Shorten(std::max(interval_ * kLargestRoom / room, 1));
      lastRoom_ = steady_clock::now();
      return std::min(room, kLargestRoom);
    }
    return std::nullopt;
  }

 private:
  static constexpr int kFirstIntervalMillis = 100;
  static constexpr int kSmallestRoom = 46;
  static constexpr int kLargestRoom = kLongestTransferMessage;
  // A quarter of the receiver's patience.
  static constexpr seconds kLongestPause{10};

  void Shorten(int interval) { budget_ = budget_ / std::exchange(interval_, interval) * interval; }

  int interval_ = kFirstIntervalMillis;
  int budget_;
  uint32_t lastCount_ = TQ_Counted_Bytes();
  steady_clock::time_point lastRoom_ = steady_clock::now();
};

class ProgressClock {
 public:
  static constexpr int64_t kSecondsBetweenReports = 2;

  // Something, every two seconds.
  std::optional<TransferProgress> Measure(uint32_t sent, uint32_t total) {
    if (sent == 0) return std::nullopt;
    const int64_t now = duration_cast<seconds>(steady_clock::now().time_since_epoch()).count();
    if (!start_) start_ = lastReport_ = now;
    if (now - lastReport_ < kSecondsBetweenReports) return std::nullopt;
    const double secondsLeft = static_cast<double>(total - std::min(sent, total)) / sent *
                               static_cast<double>(now - *start_);
    const int64_t bits = int64_t{sent - std::exchange(sentAtLastReport_, sent)} * kBitsPerByte;
    const int64_t speed = bits / ((now - std::exchange(lastReport_, now)) * kBitsPerKilobit);
    return TransferProgress{TransferState::InProgress, total, sent,
                            static_cast<uint32_t>(secondsLeft), static_cast<uint32_t>(speed)};
  }

 private:
  std::optional<int64_t> start_;
  int64_t lastReport_ = 0;
  uint32_t sentAtLastReport_ = 0;
};

class Sender {
 public:
  Sender(TransferItem item, const SenderHooks& hooks) : item_(std::move(item)), hooks_(hooks) {}
  ~Sender() {
    if (!file_.IsOpen()) return;
    file_.Close();
    File_Operation(FileOperation::Delete, path_);
  }

  // Sends the next message. Nothing means that more are to come.
  std::optional<TransferState> Step(size_t room) {
    if (!file_.IsOpen()) {
      if (!Prepare()) return TransferState::Failed;
      return Send(ChunkKind::Item, Item_Text(item_));
    }
    const std::optional<TransferProgress> progress = clock_.Measure(sent_, total_);
    if (progress) hooks_.report(*progress);
    const size_t headers = Encode_Transfer_Message({progress, TransferChunk{}}).size();
    std::string data;
    if (Failed(file_.Read(room - headers, data))) {
      Cancel();
      return TransferState::Failed;
    }
    if (data.empty()) return Send(ChunkKind::End, {}, progress).value_or(TransferState::Finished);
    sent_ += static_cast<uint32_t>(data.size());
    return Send(ChunkKind::Data, data, progress);
  }

  TransferState Cancel() {
    if (sequence_ > 0) Send(ChunkKind::Cancelled, {});
    return TransferState::Cancelled;
  }

 private:
  bool Prepare() {
    path_ = Transfer_Directory() + '\\' + item_.name;
    item_.isDirectory = Is_Directory(item_.source);
    if (Ends_With_No_Case(path_, ".gz") || Ends_With_No_Case(path_, ".zip")) item_.compress = false;
    if (item_.compress && !Pack()) return false;
    // Other users of the data folder may write the transfer directory: a pipe that one of them left
    // at the name would stop this file, and every later one, for good.
    const fs::path path = Native_Path(path_);
    DiskRefusal refusal;
    if (const WinError error = Open_Data_File(file_, path, O_RDONLY, false, &refusal);
        Failed(error)) {
      if (error == WinError::CantAccessFile) {
        Log_Force_Line(fmt::format("{} (system error {}), so it is not sent", refusal.Line(),
                                   Number_Of(error)));
      }
      return false;
    }
    total_ = static_cast<uint32_t>(file_.Size());
    return true;
  }

  bool Pack() {
    const std::string unpacked = std::exchange(path_, path_ + ".zip");
    File_Operation(FileOperation::Delete, path_);  // or the archive would be added to
    const std::string arguments[] = {item_.isDirectory ? "-qr" : "-qj", path_, item_.source};
    if (Zip_Main_Entry(arguments, {.directory = Native_Path(Get_Current_Dir())}) != ZipResult::Done)
      return false;
    File_Operation(FileOperation::Delete, unpacked);
    return true;
  }

  std::optional<TransferState> Send(ChunkKind kind, std::string_view data,
                                    std::optional<TransferProgress> progress = {}) {
    const bool left =
        hooks_.send(Encode_Transfer_Message({progress, TransferChunk{sequence_++, kind, data}}));
    return left ? std::nullopt : std::optional(TransferState::Cancelled);
  }

  TransferItem item_;
  const SenderHooks& hooks_;
  std::string path_;
  File file_;
  ProgressClock clock_;
  uint32_t sequence_ = 0;
  uint32_t total_ = 0;
  uint32_t sent_ = 0;
};

TransferState Run_Sender(Sender&& sender, Pacer pacer, std::stop_token cancel) {
  while (const std::optional<size_t> room = pacer.NextRoom(cancel)) {
    if (const std::optional<TransferState> state = sender.Step(*room)) return *state;
  }
  return sender.Cancel();
}

}  // namespace

void Send_Item(TransferItem item, uint32_t kilobitsPerSecond, const SenderHooks& hooks,
               std::stop_token cancel) {
  const TransferState state =
      Run_Sender(Sender(std::move(item), hooks), Pacer(kilobitsPerSecond), std::move(cancel));
  hooks.report({state});
}

}  // namespace kiv
