#include "db/tables/table_event.h"

#include "platform/bytes.h"
#include "qz/base/text.h"

namespace kiv {
namespace {

constexpr char kKeyRequestMark = 'E';

}  // namespace

std::string TableEvent::Bytes() const {
  ByteWriter writer;
  return writer.Write(kind).U16(table).U16(count).U16(flags).U32(number).U64(id).Bytes(data).Take();
}

std::optional<TableEvent> TableEvent::From(std::string_view bytes) {
  ByteReader reader(bytes);
  TableEvent event{.kind = TableEventKind{To_Lower_Ascii(reader.Read<char>())},
                   .table = reader.U16(),
                   .count = reader.U16(),
                   .flags = reader.U16(),
                   .number = reader.U32(),
                   .id = reader.U64(),
                   .data = std::string(reader.Rest())};
  return reader.Ok() ? std::optional(std::move(event)) : std::nullopt;
}

TableEvent TableEvent::CutTo(size_t length) const {
  return {kind, table, count, flags, number, id, data.substr(0, length)};
}

std::string SubscriptionRequest::Bytes() const {
  ByteWriter writer;
  writer.Write(kKeyRequestMark)
      .Write(interest.kind)
      .PaddedText(interest.tag, KeyInterest::kTagSize);
  writer.U32(node).U32(keyNameCrc).U16(interest.key);
  return writer.U16(static_cast<uint16_t>(interest.value.size())).Bytes(interest.value).Take();
}

std::optional<SubscriptionRequest> SubscriptionRequest::From(std::string_view data) {
  ByteReader reader(data);
  SubscriptionRequest request;
  reader.Skip(sizeof kKeyRequestMark);
  request.interest.kind = reader.Read<char>();
  request.interest.tag = reader.Bytes(KeyInterest::kTagSize);
  request.node = reader.U32();
  request.keyNameCrc = reader.U32();
  request.interest.key = reader.U16();
  request.interest.value = reader.Bytes(reader.U16());
  return reader.Ok() ? std::optional(std::move(request)) : std::nullopt;
}

}  // namespace kiv
