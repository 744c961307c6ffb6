#include "net/transfer/transfer_events.h"

#include "net/messages/notice_messages.h"
#include "net/messages/program_thread.h"
#include "platform/bytes.h"
#include "qz/interpreter/settings.h"

namespace kiv {
namespace {

// The texts of the record, each ending in a NUL within its width.
constexpr size_t kVersionWidth = 32;
constexpr size_t kDirectoryWidth = 32;
constexpr size_t kFileWidth = 64;
constexpr size_t kVerbWidth = 4;
constexpr size_t kLongFileWidth = 256;
constexpr size_t kModesPadding = 2;

std::string Encode(MtaCode code, const MtaEventRecord& record) {
  ByteWriter bytes;
  const auto text = [&](std::string_view value, size_t width) {
    bytes.PaddedText(value, width - 1).U8(0);
  };
  bytes.I32(Number_Of(code)).U32(record.total).U32(record.done).U32(record.secondsLeft);
  bytes.Write(record.updateMode).Write(record.crcMode).Zeros(kModesPadding);
  text(record.version, kVersionWidth);
  text(record.directory, kDirectoryWidth);
  text(record.file, kFileWidth);
  bytes.U32(record.filesDone).U32(record.serverAddress);
  bytes.U32(record.fromNode).U32(record.toNode).U32(record.speed);
  text(record.verb, kVerbWidth);
  text(record.file, kLongFileWidth);
  return bytes.Take();
}

}  // namespace

bool Is_Fatal(MtaCode status) {
  using enum MtaCode;
  return status == NoSession || status == NoConnection ||
         (status >= LocalFileNotOpened && status <= BodyNotWritten) || status == ReadFailed ||
         status == BadAnswer;
}

// By the same road as connection events, so that the program hears of both in their order.
void Mta_Post_Record(MtaCode code, const MtaEventRecord& record) {
  Run_On_Program_Thread(
      [code, bytes = Encode(code, record)] { Mens_Post_Agent_Notice(Number_Of(code), bytes); });
}

void Mta_Log_Text(std::string_view text) {
  const std::string line = "MTA: " + std::string(text);
  if (Runtime_Settings().muteTransferErrors) return Log_Error(line);
  Log_Error_Value(line, 1);
}

void Mta_Post_Connection_Event(NetEventKind kind, NodeCode node) {
  Run_On_Program_Thread([=] { NET_Notify_Event({.code = node, .kind = kind}); });
}

}  // namespace kiv
