// Numbering and marking the records of a memory file.
#include <string>

#include "db/file_layer.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

// The field as it lies in the record, an element of an array included.
ItemDesc Read_Field(Statement& statement) {
  // The description alone gives the field's type and length; the operand's offset replaces its
  // offset, so the element picked by an index is addressed and not the start of the array.
  const Operand field = statement.Field();
  ItemDesc desc = field.desc;
  desc.offset = field.offset;
  return desc;
}

// Gives the mark as the target field would store it: a buffer of exactly the field's length,
// filled by conversion to the field's type. A mark that cannot be converted raises
// IncomparableTypes.
std::string Mark_For(const ItemDesc& field, const Value& mark) {
  std::string bytes(field.length, '\0');
  if (Failed(Convert_Value(bytes, mark.bytes, field, mark.desc)))
    Require(RuntimeError::IncomparableTypes);
  return bytes;
}

// The code holds the step before the start, while the table operation takes the start first.
StatementResult Statement_NUMERAR(Statement& statement) {
  const OperandRef view = statement.CodeReference();
  const int16_t step = statement.Short();
  const int16_t start = statement.Short();
  const ItemDesc target = Read_Field(statement);
  return Raise_Runtime_Error(Memory_Table_Op(view.file, view.space, {target, start, step}));
}

// The marks come before the fields in the code, so they are kept as values until the target's
// description is known.
StatementResult Statement_DEMARCAR(Statement& statement) {
  const OperandRef view = statement.CodeReference();
  const Value first = statement.Item();
  const Value second = statement.Item();
  const int16_t option = statement.Short();
  const ItemDesc source = Read_Field(statement);
  const ItemDesc target = Read_Field(statement);
  const std::string firstMark = Mark_For(target, first);
  const std::string secondMark = Mark_For(target, second);
  return Raise_Runtime_Error(
      Memory_Table_Mark(view.file, view.space, {source, target, firstMark, secondMark, option}));
}

}  // namespace

void Install_Marking_Statements() {
  Register_Statements({
      {Opcode::Number, "NUMERAR", Statement_NUMERAR},
      {Opcode::Demarcate, "DEMARCAR", Statement_DEMARCAR},
  });
}

}  // namespace kiv
