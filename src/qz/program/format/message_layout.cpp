/*
 * Places a message's definition in a record and, on decoding, refuses one whose data would reach
 * outside an area of the given size.
 */
#include "qz/program/format/layout.h"
#include "qz/program/format/records.h"
#include "qz/program/message_def.h"

namespace kiv {

void Describe(Layout& at, MessageDef& message) {
  at.Number(0, message.number);
  at.Number(2, message.flags);
  at.Number(4, message.firstItem);
  at.Number(6, message.itemCount);
  at.Number(8, message.areaOffset);
  at.Number(12, message.dataLength);
  at.Number(14, message.fixedLength);
  at.Number(16, message.firstVariableItem);
  at.Number(18, message.clearLength);
  at.Number(20, message.priority);
  at.Code(24, message.beforeSend);
  at.Code(32, message.onArrival);
  at.Text(40, message.fixType);
  at.Text(48, message.name);
}

std::optional<MessageDef> Decode_Message(const Record& record, size_t areaSize,
                                         DecodeBudget& budget) {
  auto message = Layout::Decode<MessageDef>(record, budget);
  if (!message || message->fixedLength > message->dataLength) return std::nullopt;
  // Where size_t is 64 bits wide, widening areaOffset first keeps the sum from wrapping. Data may
  // end exactly where the area does: offset 100 and length 28 fit an area of 128.
  if (size_t{message->areaOffset} + message->dataLength > areaSize) return std::nullopt;
  return message;
}

Record Encode_Message(const MessageDef& message) { return Layout::Encode(message); }

}  // namespace kiv
