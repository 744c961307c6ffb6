#include "net/messages/notice_messages.h"

#include "net/nodes/network.h"
#include "net/transport/net_message_numbers.h"
#include "platform/bytes.h"
#include "qz/interpreter/errors.h"

namespace kiv {
namespace {

constexpr uint16_t kFirstLoggedKind = 4;
constexpr size_t kLongestText = 8191;
constexpr size_t kLongestErrorText = 260;

constexpr size_t kSignalSize = 305;
constexpr size_t kLongestSignalText = 297;
constexpr Priority kRecordEventPriority = 1;

constexpr size_t kAgentCodeSize = 4;
constexpr size_t kAgentDataSize = 423;
constexpr size_t kTrailerSize = 3;

constexpr size_t kReportFieldSizes[] = {100, 120, 120};

void Post_Log_Text(NodeCode code, uint16_t kind, std::string_view text) {
  NET_Post_Local(ByteWriter()
                     .Bytes(Message_Tag<message_numbers::kLogText>())
                     .U32(code)
                     .U16(kind)
                     .ZeroTerminated(text)
                     .Take());
}

}  // namespace

void Mens_Post_Text(std::string_view nodeName, uint16_t kind, std::string_view text) {
  const NodeCode code = NET_Node_Code(nodeName);
  if (kind < kFirstLoggedKind) {
    NET_Notify_Event({.code = code, .kind = NetEventKind::Text, .text = text});
  } else {
    Post_Log_Text(code, kind, text.substr(0, kLongestText));
  }
}

void Mens_Post_Error_Text(NodeCode code, uint16_t kind, std::string_view text) {
  Post_Log_Text(code, kind, text.substr(0, kLongestErrorText));
}

void Mens_Post_Signal(SignalTarget target, uint16_t value, std::string_view text) {
  ByteWriter body;
  body.U8('S').Write(target).U16(value).Bytes(text.substr(0, kLongestSignalText));
  NET_Post_Local(body.Zeros(kSignalSize - body.Size()).Take());
}

void Mens_Broadcast_Record_Event(uint16_t eventIndex, uint8_t kind, uint16_t file,
                                 uint32_t record) {
  NET_Broadcast(ByteWriter().U8('E').U8(kind).U16(eventIndex).U16(file).U32(record).View(),
                kRecordEventPriority);
}

namespace {
constexpr uint8_t kAddedKind = 1;
constexpr uint8_t kRewrittenKind = 2;
constexpr uint8_t kDeletedKind = 3;
}  // namespace

uint8_t Record_Event_Kind(RecordChangeOp change) {
  switch (change) {
    case RecordChangeOp::Added: return kAddedKind;
    case RecordChangeOp::Rewritten: return kRewrittenKind;
    case RecordChangeOp::Deleting: return kDeletedKind;
    default: return static_cast<uint8_t>(change);
  }
}

RecordChangeOp Record_Event_Change(uint8_t kind) {
  switch (kind) {
    case kAddedKind: return RecordChangeOp::Added;
    case kRewrittenKind: return RecordChangeOp::Rewritten;
    case kDeletedKind: return RecordChangeOp::Deleting;
    default: return RecordChangeOp{kind};
  }
}

void Mens_Post_Agent_Notice(int32_t code, std::string_view record) {
  record.remove_prefix(std::min(kAgentCodeSize, record.size()));
  NET_Post_Local(ByteWriter()
                     .Bytes(Message_Tag<message_numbers::kAgentNotice>())
                     .I32(code)
                     .PaddedText(record, kAgentDataSize)
                     .Zeros(kTrailerSize)
                     .Take());
}

void Mens_Post_Report_Notice(std::string_view first, std::string_view second,
                             std::string_view third) {
  ByteWriter body;
  body.Bytes(Message_Tag<message_numbers::kReportNotice>());
  const std::string_view texts[] = {first, second, third};
  static_assert(std::size(texts) == std::size(kReportFieldSizes));
  for (size_t i = 0; i < std::size(texts); ++i) {
    body.PaddedText(texts[i], kReportFieldSizes[i] - 1).U8(0);
  }
  Add_Message_Line(second, 0);
  NET_Post_Local(body.Take());
}

void Mens_Child_Ended(int32_t process) {
  NET_Notify_Event({.code = Node_Code_From_Text("DMES"),
                    .kind = NetEventKind::ChildEnded,
                    .text = " Child process end ",
                    .value = process});
}

}  // namespace kiv
