// What the handlers of built-in functions share, beyond the readers and results of statement.h.
//
//   StatementResult Builtin_SIGUIENTE_PARAMETRO(Statement& call) {
//     const InOut text(call);
//     ...
//     Trace_Details({LogItem::Bracketed(text.Text())});
//     if (const StatementResult stored = text.StoreText(rest); Stops(stored)) return stored;
//     return call.ReturnText(token);
//   }
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "qz/base/trace_log.h"
#include "qz/interpreter/statement_table.h"

namespace kiv {

// Continues the call's trace line, under letter D. The Return functions add the result.
inline void Trace_Details(std::initializer_list<LogItem> items) {
  if (Log_Wants(LogDetailFlags::Details)) [[unlikely]]
    Log_Append(items);
}

// What the trace shows in place of a password or key.
inline constexpr std::string_view kSecretMask = "********";

// Statement::Return for a result that must stay out of the trace.
StatementResult Return_Secret(Statement& call, const ValueView& value);

// The longest text that a function builds; a longer one is cut.
size_t Line_Length();
inline std::string_view Cut_To_Line(std::string_view text) { return text.substr(0, Line_Length()); }

// A text as a single value of the operand's own type.
ValueView Text_Like(std::string_view text, const ItemDesc& operand);

// Bytes that a store copies without converting them; the rest of the target becomes zero bytes.
inline ValueView Bytes_As_They_Are(std::string_view bytes) {
  return {bytes, Text_Value(bytes).desc, OperandKind::Array};
}

// An operand that is read, and written again before the result. It points into the running
// statement, so it lives in the handler.
class InOut {
 public:
  explicit InOut(Statement& call, Allow allow = Allow::Literals);

  const Value& Get() const { return value_; }
  std::string_view Text() const { return value_.Text(); }
  bool IsLiteral() const { return isLiteral_; }

  // These raise their error and answer its action. The value that was read stays as it is.
  StatementResult Store(const ValueView& value) const;
  StatementResult StoreText(std::string_view text, ValueType type = ValueType::Text) const;
  StatementResult StoreUnsigned(uint32_t number) const;

 private:
  Statement place_;
  Value value_;
  bool isLiteral_;
};

}  // namespace kiv
