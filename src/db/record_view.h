// One layout of a file's records, with the buffer that field operands address.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qz/program/file_def.h"

namespace kiv {

struct RecordView {
  const ViewDef& def;

  // As long as the file's longest view and followed by a spare zero; empty while the file is
  // closed. The memory itself lasts as long as the file object, so a span taken earlier never
  // dangles.
  std::span<char> record{};
  uint16_t currentLength = 0;  // variable length: of the packed record
  uint32_t currentRecord = 0;  // sequential: from 1; keyed: a running number kept by reads by mode

  uint16_t Number() const { return def.number; }
  std::string_view Bytes() const { return {record.data(), record.size()}; }

  // Copies as much as fits and clears the rest.
  void Assign(std::string_view bytes) const;
  void Clear() const { Assign({}); }
};

// The bytes of the key's segments in `record`, joined.
std::string Key_Value_Of(const KeyDef& key, std::string_view record);

}  // namespace kiv
