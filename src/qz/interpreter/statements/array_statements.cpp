// Statements that rework an array or a text in place.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"

namespace kiv {
namespace {

enum class SubstituteMode : uint8_t { Every = 0, Repeatedly = 1, First = 2, Last = 3 };

// An operand that is read now and written back later.
struct Reworked {
  Reworked(Statement& statement, Allow allow) {
    Require(Decode_Operand(statement, allow, operand));
    bytes.resize(operand.length);
    Require(Fetch_Operand(operand, bytes));
  }

  Operand operand;
  std::string bytes;
};

std::vector<std::string_view> Elements_Of(const Reworked& array) {
  if (Log_Wants(LogDetailFlags::Details)) Log_Append({LogItem::Raw(array.bytes)});
  std::vector<std::string_view> elements;
  const size_t length = array.operand.desc.length;
  for (size_t offset = 0; length > 0 && offset + length <= array.bytes.size(); offset += length) {
    elements.push_back(std::string_view(array.bytes).substr(offset, length));
  }
  return elements;
}

// The array is filled up with zero bytes.
StatementResult Write_Back(const Reworked& array, const std::vector<std::string_view>& elements) {
  std::string bytes;
  for (const std::string_view element : elements) bytes += element;
  if (Log_Wants(LogDetailFlags::Details))
    Log_Append({LogItem::Bracketed("RESULTADO = "), LogItem::Raw(bytes)});
  return Raise_Runtime_Error(
      Assign_Operand(array.operand, {bytes, array.operand.desc, OperandKind::Array}));
}

StatementResult Statement_ELIM_DUP(Statement& statement) {
  const Reworked array(statement, Allow::Arrays);
  std::vector<std::string_view> elements = Elements_Of(array);
  std::ranges::sort(elements, std::greater());
  elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
  return Write_Back(array, elements);
}

StatementResult Statement_ELIM_ELEM(Statement& statement) {
  const Reworked array(statement, Allow::Arrays);
  const int lower = array.operand.desc.lowerBounds[0];
  const int upper = array.operand.desc.upperBounds[0];
  std::vector<std::string_view> elements = Elements_Of(array);
  while (statement.Peek() != 0) {
    const int subscript = statement.Short();
    if (subscript < lower || subscript > upper) Require(RuntimeError::ElementOutOfBounds);
    const auto position = static_cast<size_t>(subscript - lower);
    if (position < elements.size()) elements[position] = {};
  }
  return Write_Back(array, elements);
}

// False when the result would pass the bound.
bool Replace_At(std::string& text, size_t position, size_t length, std::string_view replacement,
                size_t bound) {
  if (position == std::string::npos || text.size() - length + replacement.size() > bound)
    return false;
  text.replace(position, length, replacement);
  return true;
}

void Substitute(SubstituteMode mode, std::string& text, std::string_view sought,
                std::string_view replacement) {
  if (sought.empty()) return;
  size_t bound = Start_Configuration().lineLength;
  const auto replace = [&](size_t position) {
    return Replace_At(text, position, sought.size(), replacement, bound);
  };
  switch (mode) {
    case SubstituteMode::Every:
      for (size_t position = text.find(sought); replace(position);) {
        position = text.find(sought, position + replacement.size());
      }
      break;
    case SubstituteMode::Repeatedly:
      // The shrinking bound ends a replacement that always makes a new occurrence.
      while (bound > 0 && replace(text.find(sought))) --bound;
      break;
    case SubstituteMode::First: replace(text.find(sought)); break;
    case SubstituteMode::Last: replace(text.rfind(sought)); break;
  }
}

StatementResult Statement_SUSTITUIR(Statement& statement) {
  const SubstituteMode mode{statement.CodeByte()};
  const std::string sought = statement.Text();
  const Reworked target(statement, Allow::Literals);
  const std::string replacement = statement.Text();
  std::string text(Until_Nul(target.bytes));
  Substitute(mode, text, sought, replacement);
  return Raise_Runtime_Error(Assign_Operand(target.operand, Text_Value(text)));
}

}  // namespace

void Install_Array_Statements() {
  Register_Statements({
      {Opcode::RemoveDuplicates, "ELIM_DUP", Statement_ELIM_DUP},
      {Opcode::RemoveElements, "ELIM_ELEM", Statement_ELIM_ELEM},
      {Opcode::Substitute, "SUSTITUIR", Statement_SUSTITUIR},
  });
}

}  // namespace kiv
