// Lookup blocks: finding the record that a field or a record statement works on.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "db/record_types.h"
#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/value.h"

namespace kiv {

struct KeyValue {
  std::string bytes;    // as long as the key, filled with zeros
  uint16_t length = 0;  // of the part that the operands gave
};

// Reads key operands and their closing zero. With `partial`, a last text counts only as far as it
// goes.
Evaluated<KeyValue> Build_Key_Value(CodeCursor& code, FileNumber file, ViewNumber key,
                                    bool partial);

// The key value that has `value` in its first segment, a text counting only as far as it goes.
Evaluated<KeyValue> Key_Value_From(const ValueView& value, FileNumber file, ViewNumber key);

// Works on the record that was found. When that is the one the view held already, `record` is a
// copy of the buffer as it was, with its unsaved changes; otherwise it is the view's buffer.
using RecordOperation = std::function<RuntimeError(std::span<char> record)>;

// Reads a lookup block, positions its view, calls `operation` unless that fails, and reads the
// former record again if the block asks for it. `lock` goes to the record layer's reads.
// The cursor is left after the block in every case.
RuntimeError Access_Lookup_Field(CodeCursor& code, const RecordOperation& operation,
                                 LockMode lock = LockMode::Read);

// Reads a bare reference and a lookup block, and makes the record found the view's current one.
RuntimeError Position_And_Reread(CodeCursor& code);
// How the clause of a reference and a lookup block at `code` looks for its record; `code` stays.
LookupMode Clause_Mode(CodeCursor code);
// For the same clause, which has found the start of a range: reads the next record in the order of
// the key, group or view that the clause names.
RuntimeError Position_And_Reread_Range(CodeCursor& code);

struct LookupHeader {
  LookupFlags flags;
  OperandRef target;   // the view whose record is wanted
  OperandRef locator;  // the key, group or view through which it is found
};

// The start of a lookup block that has no length word.
LookupHeader Read_Lookup_Header(CodeCursor& code);

// Passes a lookup block.
void Skip_Lookup(CodeCursor& code);

struct Operand;

// The two halves of Fetch_Operand and Assign_Operand for a field with a lookup.
RuntimeError Fetch_Through_Lookup(const Operand& field, std::span<char> out);
RuntimeError Store_Through_Lookup(const Operand& field, std::string_view bytes);

}  // namespace kiv
