#include "qz/interpreter/result_columns.h"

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
  CodeCursor target = columns_[column];
  return Assign_Operand(target, Text_Value(text));
}

}  // namespace kiv
