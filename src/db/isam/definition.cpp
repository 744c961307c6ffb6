/*
 * Converts definitions and field tables to their stored bytes and back. Encoders and decoders must
 * go through the values in the same order and widths, since nothing in the bytes names them. The
 * decoders read on without checking each value and ask the reader at the end whether all went
 * well, so what they have built counts only once that check has passed.
 */
#include "db/isam/definition.h"

#include "platform/bytes.h"

namespace kiv::isam {
namespace {

// Shares the mode byte with SegmentMode, whose values end at 9 and leave this bit free: a
// descending UpperCase segment is stored as 2 + 16 = 18.
constexpr uint8_t kDescendingMode = 16;

Segment Decode_Segment(ByteReader& reader) {
  Segment segment;
  segment.offset = reader.U16();
  segment.length = reader.U16();
  const uint8_t mode = reader.U8();
  segment.mode = static_cast<SegmentMode>(mode & ~kDescendingMode);
  segment.descending = (mode & kDescendingMode) != 0;
  // Serials are loaded and stored as four bytes, so another length makes the whole definition
  // undecodable.
  if (segment.mode == SegmentMode::Serial && segment.length != kSerialLength) reader.Fail();
  return segment;
}

}  // namespace

size_t Index::ValueLength() const {
  size_t length = 0;
  for (const Segment& segment : segments) length += segment.length;
  return length;
}

std::optional<size_t> Definition::SerialOffset() const {
  for (const Index& index : indexes) {
    if (index.IsBySerial()) return index.segments[0].offset;
  }
  return std::nullopt;
}

std::string Encode(const Definition& definition) {
  ByteWriter writer;
  writer.U16(definition.recordLength).U8(definition.variableLength).U16(definition.indexes.size());
  for (const Index& index : definition.indexes) {
    writer.U8(index.allowsDuplicates).U8(index.keyType).U8(index.segments.size());
    for (const Segment& segment : index.segments) {
      writer.U16(segment.offset).U16(segment.length);
      writer.U8(static_cast<uint8_t>(segment.mode) | (segment.descending ? kDescendingMode : 0));
    }
  }
  return writer.Take();
}

std::string Encode(const FieldTable& fields) {
  ByteWriter writer;
  // No count goes first, unlike with the indexes: the entries run to the end of the bytes.
  for (const Field& field : fields)
    writer.ZeroTerminated(field.name).U16(field.type).U32(field.length);
  return writer.Take();
}

std::optional<Definition> Decode_Definition(std::string_view bytes) {
  ByteReader reader(bytes);
  Definition definition;
  definition.recordLength = reader.U16();
  definition.variableLength = reader.U8() != 0;
  // A count that the bytes cannot fill ends at the first failed read, instead of adding up to
  // 65535 indexes.
  for (size_t indexesLeft = reader.U16(); indexesLeft > 0 && reader.Ok(); --indexesLeft) {
    Index& index = definition.indexes.emplace_back();
    index.allowsDuplicates = reader.U8() != 0;
    index.keyType = reader.U8();
    index.segments.resize(reader.U8());
    for (Segment& segment : index.segments) segment = Decode_Segment(reader);
  }
  if (!reader.Ok() || !reader.AtEnd()) return std::nullopt;
  return definition;
}

std::optional<FieldTable> Decode_Field_Table(std::string_view bytes) {
  ByteReader reader(bytes);
  FieldTable fields;
  while (!reader.AtEnd()) {
    Field& field = fields.emplace_back();
    field.name = reader.ZeroTerminated();
    field.type = reader.U16();
    field.length = reader.U32();
  }
  if (!reader.Ok()) return std::nullopt;
  return fields;
}

}  // namespace kiv::isam
