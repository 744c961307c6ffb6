// Comparisons, the logical operators with their short circuits, and the conditional value.
#include <fmt/format.h>

#include <array>
#include <optional>

#include "qz/base/trace_log.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/frames.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "logic";
constexpr size_t kPlainReferenceSize = 1 + OperandRef::kSize;

std::string_view Truth_Letter(bool truth) { return truth ? "V" : "F"; }
std::string_view Truth_Words(bool truth) { return truth ? "ES VERDADERO" : "ES FALSO"; }

std::string_view Comparison_Symbol(Opcode opcode) {
  switch (opcode) {
    case Opcode::NotEqual: return "!=";
    case Opcode::Less: return "<";
    case Opcode::Equal: return "=";
    case Opcode::Greater: return ">";
    case Opcode::LessOrEqual: return "<=";
    case Opcode::GreaterOrEqual: return ">=";
    default: return "COMO";
  }
}

bool Order_Satisfies(Opcode opcode, int order) {
  switch (opcode) {
    case Opcode::NotEqual: return order != 0;
    case Opcode::Less: return order < 0;
    case Opcode::Equal: return order == 0;
    case Opcode::Greater: return order > 0;
    case Opcode::LessOrEqual: return order <= 0;
    default: return order >= 0;
  }
}

bool Is_Like(ValueView value, ValueView pattern, ScratchScope& scope) {
  if (Failed(Unify_Compare_Types(value, pattern, scope))) Require(RuntimeError::IncomparableTypes);
  return pattern.Text().size() >= value.Text().size() && Fits_Pattern(value.Text(), pattern.Text());
}

StatementResult Statement_Comparison(Statement& statement) {
  ScratchScope scope(kScratchOwner);
  const ValueView a = statement.Borrow(scope);
  const ValueView b = statement.Borrow(scope);
  const Opcode opcode = statement.Op();
  const bool truth = opcode == Opcode::Like
                         ? Is_Like(a, b, scope)
                         : Order_Satisfies(opcode, Require(Compare_Values(a, b)));
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Raw(Display_Text(a)), LogItem::Bracketed(Comparison_Symbol(opcode)),
                LogItem::Raw(Display_Text(b)),
                LogItem::Bracketed(fmt::format(" {} ", Truth_Words(truth)))});
  }
  return statement.StoreShort(truth);
}

StatementResult Statement_Logical(Statement& statement) {
  statement.CodeWord();  // the label that short circuits look for
  const bool a = statement.Short() != 0;
  const bool b = statement.Short() != 0;
  const bool isAnd = statement.Op() == Opcode::And;
  const bool truth = isAnd ? a && b : a || b;
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Bracketed(Truth_Letter(a)), LogItem::Bracketed(isAnd ? "Y" : "O"),
                LogItem::Bracketed(Truth_Letter(b)), LogItem::Bracketed(Truth_Words(truth))});
  }
  return statement.StoreShort(truth);
}

// The end of the next statement with this opcode and label; none before the procedure's end.
std::optional<size_t> Find_Statement_Forward(const CodeRef& procedure, size_t from, Opcode opcode,
                                             uint16_t label) {
  ByteReader code = procedure.Reader();
  while (true) {
    const StatementHeader header = StatementHeader::Read(code.Seek(from));
    if (!code.Ok() || header.opcode == Opcode::EndProcedure) return std::nullopt;
    from += StatementHeader::kLengthSize + header.length;
    if (header.opcode == opcode && code.U16() == label) return from;
  }
}

// Remembers where recent short circuits lead, by the address of their code.
class ShortCircuitTargets {
 public:
  std::optional<size_t> Find(const CodeRef& code, size_t from, Opcode opcode, uint16_t label) {
    const char* address = code.Bytes().data() + from;
    Entry& entry = entries_[reinterpret_cast<uintptr_t>(address) % entries_.size()];
    if (entry.address != address) {
      const std::optional<size_t> end = Find_Statement_Forward(code, from, opcode, label);
      if (!end) return std::nullopt;
      entry = {code.Record(), address, *end - from};
    }
    return from + entry.distance;
  }

 private:
  struct Entry {
    SharedBytes record;  // keeps the address from being used for other code
    const char* address = nullptr;
    size_t distance = 0;
  };

  std::array<Entry, 251> entries_;
} shortCircuitTargets;

// When the first operand of a chain settles it, goes on after the chain's logical statement.
StatementResult Statement_Short_Circuit(Statement& statement) {
  const bool isAnd = statement.Op() == Opcode::AndTest;
  const bool truth = statement.Short() != 0;
  if (truth == isAnd) return kGoOn;

  const uint16_t label = statement.CodeWord();
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Plain(fmt::format("  [{}]({})", isAnd ? 'Y' : 'O', label)),
                LogItem::Bracketed(Truth_Words(truth))});
  }
  ProcFrame& frame = *Current_Frame();
  const auto end =
      shortCircuitTargets.Find(frame.code, frame.next, isAnd ? Opcode::And : Opcode::Or, label);
  if (!end) {
    Raise_Runtime_Error(RuntimeError::InvalidStatement);
    return ErrorAction::Error;
  }
  frame.next = *end;
  CodeCursor destination(frame.code, *end - kPlainReferenceSize, *end);
  return Store_Operand_Short(destination, truth);
}

StatementResult Statement_Conditional(Statement& statement) {
  const Value condition = statement.Item();
  const bool truth =
      condition.bytes.substr(0, sizeof(int16_t)).find_first_not_of('\0') != std::string::npos;
  const CodeCursor first = statement.Take(statement.CodeWord());
  const CodeCursor second = statement.Take(statement.CodeWord());
  CodeCursor chosen = truth ? first : second;

  ScratchScope scope(kScratchOwner);
  ValueView value;
  Require(Get_Operand_Value(chosen, Allow::Literals, scope, value));
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append(
        {LogItem::Integer(truth), LogItem::Bracketed("="), LogItem::Raw(Display_Text(value))});
  }
  return statement.Store(value);
}

}  // namespace

void Install_Logic_Statements() {
  for (const Opcode opcode : {Opcode::NotEqual, Opcode::Less, Opcode::Equal, Opcode::Greater,
                              Opcode::LessOrEqual, Opcode::GreaterOrEqual, Opcode::Like}) {
    Register_Statements({{opcode, "COMPARACION", Statement_Comparison}});
  }
  Register_Statements({
      {Opcode::And, "LOGICO", Statement_Logical},
      {Opcode::Or, "LOGICO", Statement_Logical},
      {Opcode::AndTest, "", Statement_Short_Circuit},
      {Opcode::OrTest, "", Statement_Short_Circuit},
      {Opcode::Conditional, "OPERACION CONDICIONAL", Statement_Conditional},
  });
}

}  // namespace kiv
