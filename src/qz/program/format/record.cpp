#include "qz/program/format/record.h"

#include <algorithm>

namespace kiv {
namespace {

bool Points_Inside(std::string_view body, size_t slot) {
  return slot + kSlotSize <= body.size() && Load<uint32_t>(body.data() + slot) <= body.size();
}

std::optional<Record> Load_Record_Of_Size(ByteReader& file, uint32_t size) {
  const std::string_view body = file.Bytes(size);
  const size_t count = file.U32();
  ByteReader offsets(file.Bytes(count * sizeof(uint32_t)));
  if (!file.Ok()) return std::nullopt;

  Record record;
  record.relocations.reserve(count);
  while (!offsets.AtEnd()) {
    const uint32_t slot = offsets.U32();
    if (!Points_Inside(body, slot)) return std::nullopt;
    record.relocations.push_back(slot);
  }
  std::ranges::sort(record.relocations);
  record.body = std::make_shared<const std::string>(body);
  return record;
}

}  // namespace

std::optional<Record> Load_Record(ByteReader& file) {
  const uint32_t size = file.U32();
  return Load_Record_Of_Size(file, size);
}

std::optional<Record> Load_Record_Repeatable(ByteReader& file, std::optional<Record>& previous) {
  const uint32_t size = file.U32();
  if (!file.Ok()) return std::nullopt;
  if (size != 0) previous = Load_Record_Of_Size(file, size);
  return previous;
}

void Save_Record(ByteWriter& file, const Record& record) {
  file.U32(static_cast<uint32_t>(record.body->size())).Bytes(*record.body);
  file.U32(static_cast<uint32_t>(record.relocations.size()));
  for (uint32_t slot : record.relocations) file.U32(slot);
}

void Save_Record_Repeatable(ByteWriter& file, const Record& record,
                            std::optional<Record>& previous) {
  if (previous && *previous->body == *record.body && previous->relocations == record.relocations) {
    file.U32(0);
    return;
  }
  Save_Record(file, record);
  previous = record;
}

}  // namespace kiv
