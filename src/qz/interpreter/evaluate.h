// Evaluating an operand, with its inline block, into the form that the caller needs. Any of these
// can run program code. They neither throw nor, unless said, raise. Interpreter thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qz/interpreter/code_cursor.h"
#include "qz/interpreter/value.h"

namespace kiv {

// --- At a cursor, which passes the operand

// The stored characters up to their first zero byte.
Evaluated<std::string> Eval_Operand_Text(CodeCursor& code);
// The same, but a number is shown as text, and zero as "0".
Evaluated<std::string> Eval_Operand_Display(CodeCursor& code);
// The bytes with their descriptor.
Evaluated<Value> Eval_Operand_Value(CodeCursor& code, Allow allow = Allow::Literals);
// Arrays are taken whole; `desc.length` is then that of all the bytes.
Evaluated<Value> Eval_Operand_Bytes(CodeCursor& code);
// Arrays are taken whole; `desc.length` stays that of one element.
Evaluated<Value> Eval_Operand_Array(CodeCursor& code);
// Whole records too.
Evaluated<Value> Eval_Operand_Any(CodeCursor& code);
// Converted to the type. A type without a size of its own takes the operand's length.
Evaluated<Value> Eval_Operand_As(ValueType type, CodeCursor& code);

Evaluated<int16_t> Eval_Operand_I16(CodeCursor& code);
Evaluated<int32_t> Eval_Operand_I32(CodeCursor& code);
Evaluated<uint32_t> Eval_Operand_U32(CodeCursor& code);
Evaluated<double> Eval_Operand_Double(CodeCursor& code);

// A date as it is and anything else as a Double. Skips one more byte, and raises its failures.
Evaluated<Value> Eval_Date_Or_Number(CodeCursor& code);

// An object operand, by id or by the name of the object or the title of its open window.
Evaluated<ObjectId> Read_Object_Operand(CodeCursor& code);
// A file operand, by number or by external name.
Evaluated<FileNumber> Read_File_Operand(CodeCursor& code);

// --- Expressions of object attributes. An absent one is empty or zero, and no failure.

Evaluated<Value> Eval_Code_Text(CodeRef expression);
Evaluated<Value> Eval_Code_Text_Whole(CodeRef expression);  // as Eval_Operand_Bytes
Evaluated<std::string> Eval_Expr_Text(CodeRef expression);  // as Eval_Operand_Display
Evaluated<double> Eval_Expr_Double(CodeRef expression);
Evaluated<int> Eval_Expr_Short(CodeRef expression);
inline int Eval_Expr_Int(const CodeRef& expression) { return Eval_Expr_Short(expression).value; }

// Literal pieces and operands joined by `separator`, at most 1024 characters in all. An empty
// operand that is followed by an alternative gives way to it.
std::string Eval_Composite_Text(CodeRef text, std::string_view separator);

enum class SplitSide { Before, After };

struct SplitText {
  std::string text;
  bool split = false;    // a split mark was passed
  int integer = -1;      // the '=' item
  int thousandths = -1;  // the '<' item
};

// The operands before the first split mark, or those after the last.
Evaluated<SplitText> Eval_Composite_Text_Ex(CodeRef text, SplitSide side);

// --- Items named by their numbers

Evaluated<Value> Read_Field_As(ValueType type, FileNumber file, ViewNumber view, uint16_t item);
Evaluated<int16_t> Read_Field_Short(FileNumber file, ViewNumber view, uint16_t item);

// A value as Eval_Operand_Display shows it.
std::string Display_Text(const ValueView& value);

}  // namespace kiv
