/*
 * Turns messages about remote files, and the data they carry, into bytes and back. A message has a
 * few fields at fixed offsets, then a run of fields without gaps, then counted data and closing
 * zeros. Each From must read in the very order in which Body or Bytes writes, since only its place
 * tells what a field is. The offsets count the tag, which received bytes lack, so readers subtract
 * kTagSize.
 */
#include "net/remote/remote_message.h"

#include "db/memory/node_identity.h"
#include "net/nodes/net_packet.h"
#include "net/transport/net_message_numbers.h"
#include "platform/bytes.h"

namespace kiv {
namespace {

constexpr std::string_view kMessageTag = Message_Tag<message_numbers::kRemoteFile>();
constexpr std::string_view kFailureTag = Message_Tag<message_numbers::kRemoteFileFailure>();
constexpr size_t kTagSize = kMessageNumberSize;

// Offsets, which count the tag.
constexpr size_t kBranchAt = 3;
constexpr size_t kServiceLetterAt = 8;
constexpr size_t kNodeWordAt = 11;
constexpr size_t kUserAt = 22;
constexpr size_t kRequestLetterAt = 44;
constexpr size_t kCodeAt = 83;
// Follows from the fields that Body writes from kCodeAt on: seven of 2 bytes up to the key length,
// the counter with 4, two comparisons with 8, the options with 4 and the result with 2 make 32,
// and 83 + 32 = 115. A new field among them moves this offset and kDataAt.
constexpr size_t kDataLengthAt = 115;
constexpr size_t kDataAt = 117;
constexpr size_t kTrailingZeros = 30;

// The count has two bytes, so the bytes must number at most 65535.
void Write_Counted(ByteWriter& writer, std::string_view bytes) {
  writer.U16(bytes.size()).Bytes(bytes);
}

std::string Read_Counted(ByteReader& reader) { return std::string(reader.Bytes(reader.U16())); }

template <typename T>
std::optional<T> If_Whole(const ByteReader& reader, T& value) {
  // The From functions read every field without testing and ask just once, here, whether the bytes
  // sufficed.
  return reader.Ok() ? std::optional(std::move(value)) : std::nullopt;
}

ByteWriter Passed_On(std::string_view tag, std::string_view received) {
  const size_t dataLength = ByteReader(received).Seek(kDataLengthAt - kTagSize).U16();
  ByteWriter body;
  // The length is worked out from the message's own data count: with 100 bytes of data, 114 + 100
  // + 30 = 244 follow the tag. Only then are the branch and the node word overwritten with this
  // node's own.
  body.Bytes(tag).PaddedText(received, kDataAt - kTagSize + dataLength + kTrailingZeros);
  body.WriteAt(kBranchAt, Local_Node_Code()).WriteAt(kNodeWordAt, Get_Node_Word_High());
  return body;
}

}  // namespace

bool Satisfies(int order, Comparison comparison) {
  switch (comparison) {
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Less: return order < 0;
    case Comparison::Greater: return order > 0;
    case Comparison::AtMost: return order <= 0;
    case Comparison::AtLeast: return order >= 0;
    // None and numbers that a peer made up are satisfied by nothing, so a caller for whom None
    // means no condition must test for it first, as KeyRange does.
    default: return false;
  }
}

std::string RemoteFileMessage::Body() const {
  ByteWriter body;
  body.Bytes(kMessageTag).WriteAt(kBranchAt, address.branch).WriteAt(kServiceLetterAt, 'S');
  body.WriteAt(kNodeWordAt, Get_Node_Word_High()).WriteAt(kUserAt, address.user);
  if (IsRequest()) body.WriteAt(kRequestLetterAt, 'P');
  // The code has the highest fixed offset and is written after the others, so that the fields
  // appended next follow it directly, where From expects them.
  body.WriteAt(kCodeAt, code).U16(address.sharedCode).U16(address.file).U16(address.view);
  body.U16(selection.keyFile).U16(selection.key).U16(selection.keyLength).U32(openCounter);
  body.Write(selection.start).Write(selection.bound).U32(selection.options).U16(result);
  Write_Counted(body, data);
  return body.Zeros(kTrailingZeros).Take();
}

std::optional<RemoteFileMessage> RemoteFileMessage::From(std::string_view received) {
  ByteReader body(received);
  RemoteFileMessage message;
  message.address.branch = body.Seek(kBranchAt - kTagSize).U32();
  message.address.user = body.Seek(kUserAt - kTagSize).U32();
  message.code = body.Seek(kCodeAt - kTagSize).Read<RemoteCode>();
  message.address.sharedCode = body.U16();
  message.address.file = body.U16();
  message.address.view = body.U16();
  message.selection.keyFile = body.U16();
  message.selection.key = body.U16();
  message.selection.keyLength = body.U16();
  message.openCounter = body.U32();
  message.selection.start = body.Read<Comparison>();
  message.selection.bound = body.Read<Comparison>();
  message.selection.options = body.U32();
  message.result = body.U16();
  message.data = Read_Counted(body);
  return If_Whole(body, message);
}

std::string Forwarded_Body(std::string_view received, bool isFailureNotice) {
  return Passed_On(isFailureNotice ? kFailureTag : kMessageTag, received).Take();
}

std::string Failure_Notice_Body(std::string_view received) {
  // Differs from a forwarded notice in the code: here it becomes Failure, whereas forwarding keeps
  // the one received.
  return Passed_On(kFailureTag, received).WriteAt(kCodeAt, RemoteCode::Failure).Take();
}

std::string RemoteOpenData::Bytes() const {
  ByteWriter data;
  Write_Counted(data, groupValue);
  return data.ZeroTerminated(names).ZeroTerminated(groupName).Take();
}

std::optional<RemoteOpenData> RemoteOpenData::From(std::string_view data) {
  ByteReader reader(data);
  // Initializers in braces are evaluated from left to right, so the reads happen in the order of
  // the bytes. Moving these members, here or in the other From functions, would change the format.
  RemoteOpenData open{.groupValue = Read_Counted(reader),
                      .names = std::string(reader.ZeroTerminated()),
                      .groupName = std::string(reader.ZeroTerminated())};
  return If_Whole(reader, open);
}

std::string RemotePageData::Bytes() const {
  ByteWriter data;
  Write_Counted(data, groupValue);
  data.U32(first).U16(count);
  Write_Counted(data, filter);
  Write_Counted(data, startValue);
  // Four zero bytes follow the start value and again the bound value; From skips them, so they
  // must stay.
  data.U32(0);
  Write_Counted(data, boundValue);
  return data.U32(0).ZeroTerminated(groupName).Take();
}

std::optional<RemotePageData> RemotePageData::From(std::string_view data) {
  ByteReader reader(data);
  RemotePageData page{.groupValue = Read_Counted(reader),
                      .first = reader.U32(),
                      .count = reader.U16(),
                      .filter = Read_Counted(reader),
                      .startValue = Read_Counted(reader)};
  reader.Skip(sizeof(uint32_t));
  page.boundValue = Read_Counted(reader);
  reader.Skip(sizeof(uint32_t));
  page.groupName = reader.ZeroTerminated();
  return If_Whole(reader, page);
}

std::string RemoteRecordBlock::FlagWords() const {
  std::string words;
  if (Has(kEndOfFile)) words += "Fin-Archivo ";
  if (Has(kEndOfRequest)) words += "Fin-Requerimiento ";
  if (Has(kPartial)) words += "Resp-Parcial ";
  return words;
}

std::string RemoteRecordBlock::Bytes() const {
  ByteWriter data;
  data.U32(total).U32(first).U16(records.size()).U16(recordLength).U16(flags);
  // Each record takes the same room, its number and recordLength bytes, because From cuts by that
  // length alone: at 100 bytes, a record takes 104.
  for (const Record& record : records)
    data.U32(record.number).PaddedText(record.bytes, recordLength);
  return data.Take();
}

std::optional<RemoteRecordBlock> RemoteRecordBlock::From(std::string_view data) {
  ByteReader reader(data);
  RemoteRecordBlock block{.total = reader.U32(), .first = reader.U32()};
  const size_t count = reader.U16();
  block.recordLength = reader.U16();
  block.flags = reader.U16();
  // Testing Ok at each step ends the loop soon when the count promises more records than there are
  // bytes.
  while (reader.Ok() && block.records.size() < count)
    block.records.push_back({reader.U32(), std::string(reader.Bytes(block.recordLength))});
  return If_Whole(reader, block);
}

}  // namespace kiv
