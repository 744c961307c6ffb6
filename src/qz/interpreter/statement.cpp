/*
 * Turns the operands behind the code cursor into C++ values and writes results back. The readers
 * hand each evaluation to Require, which throws on failure, while the Store and Return families
 * raise their errors themselves and answer the resulting action. Each call works at the cursor, so
 * a handler must call them in the order in which the code lays out the operands. Jumps set the
 * program counter of the frame and leave the cursor just after the jump word.
 */
#include "qz/interpreter/statement.h"

#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/run.h"

namespace kiv {
namespace {

// The view points into `number` and copies nothing, so it must be used up while the number lives.
// `type` must have the size of T.
template <typename T>
ValueView Number_Value(const T& number, ValueType type) {
  return {{reinterpret_cast<const char*>(&number), sizeof number}, Make_Item_Desc(type)};
}

ValueView Borrow_Other(CodeCursor& code, ScratchScope& scope) {
  ValueView value;
  Require(Borrow_Operand_Value(code, Allow::Literals, scope, value));
  return value;
}

}  // namespace

std::string Statement::Text() { return Require(Eval_Operand_Text(*this)); }
std::string Statement::Display() { return Require(Eval_Operand_Display(*this)); }
int16_t Statement::Short() { return Require(Eval_Operand_I16(*this)); }
int32_t Statement::Long() { return Require(Eval_Operand_I32(*this)); }
uint32_t Statement::Unsigned() { return Require(Eval_Operand_U32(*this)); }
double Statement::Real() { return Require(Eval_Operand_Double(*this)); }
Value Statement::Item() { return Require(Eval_Operand_Value(*this)); }
Value Statement::Bytes() { return Require(Eval_Operand_Bytes(*this)); }
Value Statement::Array() { return Require(Eval_Operand_Array(*this)); }
Value Statement::Any() { return Require(Eval_Operand_Any(*this)); }
Value Statement::As(ValueType type) { return Require(Eval_Operand_As(type, *this)); }
ObjectId Statement::Object() { return Require(Read_Object_Operand(*this)); }
FileNumber Statement::File() { return Require(Read_File_Operand(*this)); }

ValueView Statement::Borrow(ScratchScope& scope) { return Borrow_Other(*this, scope); }

Operand Statement::Place() {
  Operand operand;
  Require(Decode_Operand(*this, Allow::Anything, operand));
  // Decoding lets literals through, so they are turned away here, before a handler can write into
  // one.
  if (operand.isLiteral) Require(RuntimeError::ReferenceExpected);
  return operand;
}

Operand Statement::Field() {
  Operand operand = Place();
  // A literal has already failed in Place() with ReferenceExpected; this error is for variables.
  if (!operand.reference.IsField()) Require(RuntimeError::WrongFileKind);
  return operand;
}

// The flag byte is always consumed. Zero means that no operand follows, which differs from an
// operand with empty text.
std::optional<std::string> Statement::FlaggedText() {
  return CodeFlag() ? std::optional(Text()) : std::nullopt;
}

std::optional<std::string> Statement::FlaggedDisplay() {
  return CodeFlag() ? std::optional(Display()) : std::nullopt;
}

StatementResult Statement::Store(const ValueView& value) {
  return Raise_Runtime_Error(Assign_Operand(*this, value));
}

StatementResult Statement::StoreText(std::string_view text, ValueType type) {
  return Store(Text_Value(text, type));
}

// Keeps the low 16 bits: 40000 is stored as -25536.
StatementResult Statement::StoreShort(int value) {
  return Store_Operand_Short(*this, static_cast<int16_t>(value));
}
StatementResult Statement::StoreWord(unsigned value) {
  return Store_Operand_Word(*this, static_cast<uint16_t>(value));
}
StatementResult Statement::StoreUnsigned(uint32_t value) {
  return Store_Operand_Long(*this, value);
}
StatementResult Statement::StoreLong(int32_t value) {
  return Store(Number_Value(value, ValueType::Int32));
}
StatementResult Statement::StoreReal(double value) {
  return Store(Number_Value(value, ValueType::Double));
}

StatementResult Statement::Return(const ValueView& value) {
  // The destination stands behind the end marker. The skip doesn't look at what it passes, so the
  // handler must have read every operand by now.
  Skip(sizeof kEndOfOperands);
  if (Log_Wants(LogDetailFlags::Details)) {
    // Traced before the store, so the line shows the result even when storing it fails.
    Log_Append({LogItem::Bracketed(" = "), LogItem::Raw(Display_Text(value))});
  }
  return Store(value);
}

StatementResult Statement::ReturnText(std::string_view text, ValueType type) {
  return Return(Text_Value(text, type));
}

StatementResult Statement::ReturnShort(int value) {
  return Return(Number_Value(static_cast<int16_t>(value), ValueType::Int16));
}

// Wraps to 16 bits: 70000 returns 4464.
StatementResult Statement::ReturnWord(unsigned value) {
  return Return(Number_Value(static_cast<uint16_t>(value), ValueType::UInt16));
}

StatementResult Statement::ReturnUnsigned(uint32_t value) {
  return Return(Number_Value(value, ValueType::UInt32));
}
StatementResult Statement::ReturnLong(int32_t value) {
  return Return(Number_Value(value, ValueType::Int32));
}
StatementResult Statement::ReturnReal(double value) {
  return Return(Number_Value(value, ValueType::Double));
}

StatementResult Statement::Jump() {
  Set_Frame_Pc(CodeWord());
  return kGoOn;
}

CodeEntry Statement::SkipHandler() {
  Jump();
  // Jump() has moved the cursor past its word, so the position is now the handler's first byte.
  return {Code(), static_cast<uint16_t>(Position())};
}

StatementResult Finish_With_Branch(Statement& statement, RuntimeError result) {
  // An inline block that was cut short hides where the branch word is.
  if (result == kInlineCodeStopped) return Raise_Runtime_Error(result);
  const uint16_t onSuccess = statement.CodeWord();
  // Zero stands for no branch, and then success passes through here too.
  if (onSuccess == 0) return Raise_Runtime_Error(result);
  if (Failed(result)) {
    // The program counter stays as it is, so a failure shows only in the branch not being taken.
    Keep_Failure_Text(result);
  } else {
    Set_Frame_Pc(onSuccess);
  }
  return kGoOn;
}

}  // namespace kiv
