// The operand into which a function reads outside data.
#pragma once

#include <string>

#include "qz/interpreter/builtin_call.h"

namespace kiv {

// An array or a record takes the bytes as they are, and an item takes them as a text.
inline StatementResult Store_Data(const InOut& target, std::string data) {
  data.resize(target.Get().bytes.size());
  return target.Store(target.Get().kind == OperandKind::Item ? Text_Value(data)
                                                             : Bytes_As_They_Are(data));
}

}  // namespace kiv
