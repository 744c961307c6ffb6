/*
 * Remembers where each column operand stands in the statement, so that a row can be written by
 * evaluating those operands again for every record.
 */
#include "qz/interpreter/result_columns.h"

#include "db/file_layer.h"

namespace kiv {

void ResultColumns::Read(Statement& call) {
  const CodeCursor column = call;
  if (columns_.empty()) {
    view_ = call.Field().reference;
  } else {
    call.Place();
  }
  columns_.push_back(column);
}

void ResultColumns::ReadAll(Statement& call) {
  while (call.HasOperand() && columns_.size() < kMaxColumns) Read(call);
}

RuntimeError ResultColumns::Set(size_t column, std::string_view text) const {
  if (column >= columns_.size()) return RuntimeError::None;
  // Assigned through a copy, so the stored cursor stays at the operand for the next row.
  CodeCursor target = columns_[column];
  return Assign_Operand(target, Text_Value(text));
}

RuntimeError ResultColumns::AppendRow(std::initializer_list<std::string_view> texts) const {
  size_t column = 0;
  for (const std::string_view text : texts) {
    const RuntimeError error = Set(column++, text);
    // A truncated number still gives a row; another error stops before the record is appended.
    if (Failed(error) && error != RuntimeError::NumberTruncated) return error;
  }
  return Append_Record(File(), View());
}

}  // namespace kiv
