// The relocatable record, in which every table entry and every object is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/bytes.h"
#include "qz/program/code_ref.h"

namespace kiv {

inline constexpr size_t kSlotSize = 8;

struct Record {
  SharedBytes body;
  // The places of the pointer slots in use, ascending. Each holds an offset inside the body.
  std::vector<uint32_t> relocations;
};

// Nothing when the bytes run out, which fails the reader, or when a pointer leaves the body.
std::optional<Record> Load_Record(ByteReader& file);

// The form in which a size of 0 stands for the record before.
std::optional<Record> Load_Record_Repeatable(ByteReader& file, std::optional<Record>& previous);

void Save_Record(ByteWriter& file, const Record& record);
void Save_Record_Repeatable(ByteWriter& file, const Record& record,
                            std::optional<Record>& previous);

}  // namespace kiv
