// A message or a record taken apart into named values, for built-in functions. Interpreter thread
// only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qz/program/message_def.h"
#include "qz/program/numbers.h"
#include "qz/values/item_desc.h"

namespace kiv {

struct MessageCsv {
  std::string names;   // one line, with its CR LF
  std::string values;  // the same
  std::string pairs;   // "name,value\n" for each field
};

// `data` has the message's layout; what it lacks reads as zeros.
MessageCsv Message_To_Csv(const MessageDef& message, std::string_view data);

// Three fields of one view of a memory file.
struct BreakdownTarget {
  FileNumber file = 0;
  ViewNumber view = 0;
  ItemDesc name;
  ItemDesc value;
  std::optional<ItemDesc> typeClass;
  size_t typeClassWidth = SIZE_MAX;
};

inline constexpr uint16_t kNoSuchMessage = 0xFFFF;

// Writes one record for each field that has a value, and answers how many. The fields are those of
// message `number` in `data`, or with `ofRecord` those of the current record of the file whose code
// is `number`. A failed write is logged and ends the work.
uint16_t Mens_To_Memory_File(bool ofRecord, int number, std::string_view data,
                             const BreakdownTarget& target);

}  // namespace kiv
