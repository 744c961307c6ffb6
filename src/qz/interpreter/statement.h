// What the handler of a statement or of a built-in function works with.
//
//   StatementResult Builtin_REPETIR(Statement& call) {
//     const std::string text = call.Text();
//     const int count = call.Short();
//     return call.ReturnText(Repeat(text, count));
//   }
//
// A reader that fails throws StatementFailure. The dispatcher catches it and raises the error, so
// a handler reads its operands in order, one declaration each, and never checks them. (The order
// in which the arguments of one call are evaluated is not defined.) A handler that must go on after
// a failure passes the statement, as a CodeCursor, to the functions of evaluate.h and operands.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/control_code.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/value.h"

namespace kiv {

// kGoOn, or what Raise_Runtime_Error answered. Only ErrorAction::Error ends the procedure.
using StatementResult = ErrorAction;
inline constexpr StatementResult kGoOn = ErrorAction::Ignore;

struct StatementFailure {
  RuntimeError error;
};

// Ends the running statement with the error, if it is one. Only for code called by a handler with
// no run, window or library frame in between.
inline void Require(RuntimeError error) {
  if (Failed(error)) [[unlikely]]
    throw StatementFailure{error};
}

template <typename T>
T Require(Evaluated<T>&& evaluated) {
  Require(evaluated.error);
  return std::move(evaluated.value);
}

class Statement : public CodeCursor {
 public:
  Statement(const CodeCursor& operands, Opcode opcode) : CodeCursor(operands), opcode_(opcode) {}

  // For handlers that serve several.
  Opcode Op() const { return opcode_; }

  // --- Raw numbers in the code

  uint8_t CodeByte() { return Checked(U8()); }
  uint16_t CodeWord() { return Checked(U16()); }
  uint32_t CodeDword() { return Checked(U32()); }
  bool CodeFlag() { return CodeByte() != 0; }
  // A bare reference; parameters are followed.
  OperandRef CodeReference() { return Checked(Read_Reference(*this)); }

  // --- Input operands

  std::string Text();     // the stored characters up to their first zero byte
  std::string Display();  // the same, but a number is shown as text
  int16_t Short();
  int32_t Long();
  uint32_t Unsigned();
  double Real();
  Value Item();   // one value with its descriptor
  Value Bytes();  // arrays whole, with `desc.length` over all the bytes
  Value Array();  // arrays whole, with `desc.length` of one element
  Value Any();    // whole records too
  Value As(ValueType type);
  ObjectId Object();
  FileNumber File();

  // Item() without allocating, for the statements that run most. See Borrow_Operand_Value.
  ValueView Borrow(ScratchScope& scope);

  // An item, element or whole array itself, to read and write in place. Not a literal.
  Operand Place();
  // The same for a field of a file's view. Not a variable.
  Operand Field();

  // Whether another operand stands before the end marker of a built-in function.
  bool HasOperand() const { return Peek() != kEndOfOperands; }
  std::string TextOr(std::string_view absent) {
    return HasOperand() ? Text() : std::string(absent);
  }
  std::string DisplayOr(std::string_view absent) {
    return HasOperand() ? Display() : std::string(absent);
  }
  int16_t ShortOr(int16_t absent) { return HasOperand() ? Short() : absent; }
  int32_t LongOr(int32_t absent) { return HasOperand() ? Long() : absent; }
  uint32_t UnsignedOr(uint32_t absent) { return HasOperand() ? Unsigned() : absent; }

  // An operand behind a flag byte.
  std::optional<std::string> FlaggedText();
  std::optional<std::string> FlaggedDisplay();

  // --- Results. These raise their own errors and answer the action.

  // Stores into the operand at the cursor. To store into one that is also read, keep a copy of the
  // statement from before it and store through that.
  StatementResult Store(const ValueView& value);
  StatementResult StoreText(std::string_view text, ValueType type = ValueType::Text);
  StatementResult StoreShort(int value);
  StatementResult StoreWord(unsigned value);
  StatementResult StoreUnsigned(uint32_t value);
  StatementResult StoreLong(int32_t value);
  StatementResult StoreReal(double value);

  // The result of a built-in function: these pass the end marker, store into the destination and,
  // under trace letter D, append " = " and the result to the line.
  StatementResult Return(const ValueView& value);
  StatementResult ReturnText(std::string_view text, ValueType type = ValueType::Text);
  StatementResult ReturnShort(int value);
  StatementResult ReturnWord(unsigned value);
  StatementResult ReturnUnsigned(uint32_t value);
  StatementResult ReturnLong(int32_t value);
  StatementResult ReturnReal(double value);

  // --- Flow

  // Reads a jump word and goes on there.
  StatementResult Jump();

  // Reads a jump word that passes over a handler, goes on there, and answers that handler.
  CodeEntry SkipHandler();

 private:
  template <typename T>
  T Checked(T value) const {
    if (!Ok()) [[unlikely]]
      throw StatementFailure{RuntimeError::InvalidStatement};
    return value;
  }

  Opcode opcode_;
};

// Reads the branch word that ends a statement. With one, success goes on there and failure goes on,
// unreported, at the next statement; without one, failure is raised.
StatementResult Finish_With_Branch(Statement& statement, RuntimeError result);

}  // namespace kiv
