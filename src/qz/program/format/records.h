// Between stored records and definitions, in both directions (docs/program-format.md).
//
// A decoder gives nothing for a record that is damaged or that places data outside its buffer.
// Texts in a decoded ItemDesc point into the record.
#pragma once

#include <optional>

#include "qz/program/format/decode_budget.h"
#include "qz/program/format/record.h"

namespace kiv {

struct FileDef;
struct GroupDef;
struct ItemDesc;
struct MessageDef;
struct ObjectDef;
struct ProcedureDef;
struct ProgramHeader;
struct StorageDef;

std::optional<ProgramHeader> Decode_Header(const Record& record);
Record Encode_Header(const ProgramHeader& header);

// The record after a header of kKindWithLengths.
[[nodiscard]] bool Decode_Lengths(const Record& record, ProgramHeader& header);
Record Encode_Lengths(const ProgramHeader& header);

// A file with storage takes two records: its views and keys are in the second.
std::optional<FileDef> Decode_File(const Record& record, DecodeBudget& budget);
Record Encode_File(const FileDef& file);
[[nodiscard]] bool Decode_Views(const Record& record, StorageDef& storage, DecodeBudget& budget);
Record Encode_Views(const StorageDef& storage);

std::optional<GroupDef> Decode_Group(const Record& record, DecodeBudget& budget);
Record Encode_Group(const GroupDef& group);

std::optional<ItemDesc> Decode_Variable(const Record& record, size_t areaSize,
                                        DecodeBudget& budget);
Record Encode_Variable(const ItemDesc& item);

std::optional<MessageDef> Decode_Message(const Record& record, size_t areaSize,
                                         DecodeBudget& budget);
Record Encode_Message(const MessageDef& message);

std::optional<ProcedureDef> Decode_Procedure(const Record& record);
Record Encode_Procedure(const ProcedureDef& procedure);

std::optional<ObjectDef> Decode_Object(const Record& record);
Record Encode_Object(const ObjectDef& object);

}  // namespace kiv
