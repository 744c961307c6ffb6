/*
 * Turns operands in compiled code into text, numbers, typed values, object ids or file numbers.
 * Text is copied out of a borrowed value, numbers are fetched straight into a fixed type, and the
 * value forms go through Eval_Operand_Value, which hands its caller a value of its own. The
 * functions that take a CodeRef or item numbers set up a cursor and then reuse the cursor
 * functions, so both follow the same rules. A failure travels back in the result's error beside an
 * empty or zero value, so callers must look at the error to tell it from a real zero.
 */
#include "qz/interpreter/evaluate.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "qz/base/path_names.h"
#include "qz/base/start_configuration.h"
#include "qz/base/text.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/operands.h"
#include "qz/program/object_registry.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "evaluate";
constexpr size_t kMaxCompositeLength = 1024;
constexpr uint8_t kIntegerItem = '=';
constexpr uint8_t kThousandthsItem = '<';
constexpr uint8_t kSplitMark = '>';

// Lets Get_Operand_As convert into a buffer of exactly T's size. After a failure the buffer is
// ignored and zero is answered.
template <typename T, ValueType type>
Evaluated<T> Eval_Number(CodeCursor& code) {
  static constexpr ItemDesc kDesc = Make_Item_Desc(type);
  std::array<char, sizeof(T)> bytes{};
  const RuntimeError error = Get_Operand_As(kDesc, code, bytes);
  return {Failed(error) ? T{} : Load<T>(bytes.data()), error};
}

template <typename Show>
Evaluated<std::string> Eval_Shown(CodeCursor& code, Show show) {
  // The view may point into this scope's storage, so the text is copied into a string of its own
  // before the scope ends.
  ScratchScope scope(kScratchOwner);
  ValueView value;
  const RuntimeError error = Borrow_Operand_Value(code, Allow::Literals, scope, value);
  return {Failed(error) ? std::string() : std::string(show(value)), error};
}

// `expression` is a copy, which keeps the code alive whatever that code does.
template <typename Evaluate>
auto Eval_Expression(const CodeRef& expression, Evaluate evaluate) {
  CodeCursor code(expression);
  // An absent expression is not evaluated: the default result stands for it.
  return expression ? evaluate(code) : decltype(evaluate(code))();
}

// A type without a size of its own takes the value's length; one that is not a type is refused.
Evaluated<Value> Convert_To_Type(const ValueView& value, ValueType type) {
  Value converted;
  const uint32_t length = Type_Size(type) == 0 ? value.desc.length : 0;
  if (!Init_Item_Desc(converted.desc, type, length)) return {{}, RuntimeError::InvalidValueType};
  converted.bytes.resize(converted.desc.length);
  const RuntimeError error =
      Convert_Value(converted.bytes, value.bytes, converted.desc, value.desc);
  return {Failed(error) ? Value() : std::move(converted), error};
}

// Writes the code of a plain reference operand, so that an item known by its numbers is read along
// the same path as one named in a program.
CodeRef Reference_Operand(OperandRef reference) {
  ByteWriter code;
  reference.Write(code.U8(kOperandReference));
  return CodeRef(code.Take());
}

// Compares `wanted` with each external name after `shorten`; `wanted` itself is not shortened. The
// first match in table order wins.
template <typename Shorten>
FileNumber Find_File_By_Path(std::string_view wanted, Shorten shorten) {
  for (const FileDef& file : File_Defs()) {
    // Number 0 is skipped because 0 is the answer for "not found".
    if (file.number != 0 && shorten(file.externalName) == wanted) return file.number;
  }
  return 0;
}

// Object names are tried before window titles, so an object whose name equals another window's
// title wins. Without a title hook, an unknown name ends as WindowNotOpen.
Evaluated<ObjectId> Find_Named_Object(CodeCursor& code) {
  const Evaluated<std::string> name = Eval_Operand_Text(code);
  if (!name) return {0, name.error};
  const bool traced = Log_Wants(LogDetailFlags::Details);
  if (traced) Log_Append({LogItem::Bracketed(name.value)});
  if (const ObjectPtr object = Get_Object_Def_By_Name(name.value)) {
    if (traced) Log_Append({LogItem::Bracketed(object->name)});
    return {object->id};
  }
  const auto& findByTitle = Window_Hooks().findWindowByTitle;
  const std::optional<ObjectId> window = findByTitle ? findByTitle(name.value) : std::nullopt;
  return {window.value_or(0), window ? RuntimeError::None : RuntimeError::WindowNotOpen};
}

// Drops what is left after three decimals: 1.2345 becomes 1234. Casting a double that does not fit
// an int is undefined, so an outsized number such as 3000000 (scaled to 3000000000) gives 0, as
// does NaN, which fails both comparisons.
int To_Thousandths(double number) {
  constexpr double kLimit = std::numeric_limits<int>::max();
  const double scaled = number * 1000;
  return scaled > -kLimit && scaled < kLimit ? static_cast<int>(scaled) : 0;
}

// Takes an optional '=' item and then an optional '<' item. Eval_Composite_Text_Ex calls this
// before each piece, so a later item replaces the number of an earlier one.
RuntimeError Read_Number_Items(CodeCursor& code, SplitText& out) {
  if (code.Accept(kIntegerItem)) {
    const Evaluated<int16_t> integer = Eval_Operand_I16(code);
    if (!integer) return integer.error;
    out.integer = integer.value;
  }
  if (code.Accept(kThousandthsItem)) {
    const Evaluated<double> number = Eval_Operand_Double(code);
    if (!number) return number.error;
    out.thousandths = To_Thousandths(number.value);
  }
  return RuntimeError::None;
}

}  // namespace

std::string Display_Text(const ValueView& value) {
  if (!Is_Numeric_Type(value.desc.type)) return std::string(value.Text());
  const std::string text = Value_To_Text(value.bytes, value.desc);
  return text.empty() ? "0" : text;
}

Evaluated<std::string> Eval_Operand_Text(CodeCursor& code) {
  return Eval_Shown(code, [](const ValueView& value) { return value.Text(); });
}

Evaluated<std::string> Eval_Operand_Display(CodeCursor& code) {
  return Eval_Shown(code, Display_Text);
}

Evaluated<Value> Eval_Operand_Value(CodeCursor& code, Allow allow) {
  Evaluated<Value> result;
  result.error = Get_Operand_Value(code, allow, result.value);
  // Clears whatever a failed fetch may have left, so that no caller works on half a value.
  if (!result) result.value = {};
  return result;
}

// For an array of three 10-byte elements the descriptor's length becomes 30, where
// Eval_Operand_Array leaves it at 10.
Evaluated<Value> Eval_Operand_Bytes(CodeCursor& code) {
  Evaluated<Value> result = Eval_Operand_Array(code);
  result.value.desc.length = static_cast<uint32_t>(result.value.bytes.size());
  return result;
}

Evaluated<Value> Eval_Operand_Array(CodeCursor& code) {
  return Eval_Operand_Value(code, Allow::LiteralsAndArrays);
}
Evaluated<Value> Eval_Operand_Any(CodeCursor& code) {
  return Eval_Operand_Value(code, Allow::Anything);
}

// Evaluates the operand once in its own type and converts the copy. A failed operand is passed on
// unconverted, with its error.
Evaluated<Value> Eval_Operand_As(ValueType type, CodeCursor& code) {
  const Evaluated<Value> operand = Eval_Operand_Value(code);
  return operand ? Convert_To_Type(operand.value.View(), type) : operand;
}

Evaluated<int16_t> Eval_Operand_I16(CodeCursor& code) {
  return Eval_Number<int16_t, ValueType::Int16>(code);
}
Evaluated<int32_t> Eval_Operand_I32(CodeCursor& code) {
  return Eval_Number<int32_t, ValueType::Int32>(code);
}
Evaluated<uint32_t> Eval_Operand_U32(CodeCursor& code) {
  return Eval_Number<uint32_t, ValueType::UInt32>(code);
}
Evaluated<double> Eval_Operand_Double(CodeCursor& code) {
  return Eval_Number<double, ValueType::Double>(code);
}

Evaluated<Value> Eval_Date_Or_Number(CodeCursor& code) {
  Evaluated<Value> result = Eval_Operand_Value(code);
  // A failed result has no type worth testing, so it bypasses the conversion and keeps its first
  // error.
  if (result && result.value.desc.type != ValueType::Date) {
    result = Convert_To_Type(result.value.View(), ValueType::Double);
  }
  // The extra byte is passed after a failure too, which keeps the cursor in step with the code.
  // Raising needs no test, since None does nothing.
  code.Skip(1);
  Raise_Runtime_Error(result.error);
  return result;
}

// The first byte chooses the form: zero is followed by a 32-bit id, anything else by an operand
// that gives a name.
Evaluated<ObjectId> Read_Object_Operand(CodeCursor& code) {
  const Evaluated<ObjectId> object =
      code.U8() != 0 ? Find_Named_Object(code) : Evaluated<ObjectId>{code.U32()};
  if (!object) return object;
  // Checked after the reads, so that code which ends too early is reported instead of yielding a
  // made-up id.
  if (!code.Ok()) return {0, RuntimeError::InvalidStatement};
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Bracketed("codigo= "), LogItem::Integer(object.value)});
  }
  return object;
}

// A marked number is returned without looking it up in the file table. Any other operand is taken
// as its display text, so a numeric 12 is searched for as the name "12".
Evaluated<FileNumber> Read_File_Operand(CodeCursor& code) {
  if (code.Accept(kFileMarker)) {
    const FileNumber file = code.U16();
    return {file, code.Ok() ? RuntimeError::None : RuntimeError::InvalidStatement};
  }
  const Evaluated<std::string> name = Eval_Operand_Display(code);
  if (!name) return {0, name.error};
  // Full external names are compared first, so an exact match beats an earlier file that merely
  // shares the last part of its path.
  FileNumber file = Find_File_By_Path(name.value, [](std::string_view path) { return path; });
  if (file == 0) file = Find_File_By_Path(name.value, File_Name_Part);
  return {file, file != 0 ? RuntimeError::None : RuntimeError::InvalidFileOperand};
}

Evaluated<Value> Eval_Code_Text(CodeRef expression) {
  return Eval_Expression(expression, [](CodeCursor& code) { return Eval_Operand_Value(code); });
}

Evaluated<Value> Eval_Code_Text_Whole(CodeRef expression) {
  return Eval_Expression(expression, Eval_Operand_Bytes);
}
Evaluated<std::string> Eval_Expr_Text(CodeRef expression) {
  return Eval_Expression(expression, Eval_Operand_Display);
}
Evaluated<double> Eval_Expr_Double(CodeRef expression) {
  return Eval_Expression(expression, Eval_Operand_Double);
}

Evaluated<int> Eval_Expr_Short(CodeRef expression) {
  const Evaluated<int16_t> number = Eval_Expression(expression, Eval_Operand_I16);
  return {number.value, number.error};
}

// A failed operand counts as an empty piece and its error is dropped. Empty pieces still get their
// separators: "A", an empty operand and "B" joined by "-" give "A--B".
std::string Eval_Composite_Text(CodeRef text, std::string_view separator) {
  std::string composite;
  CodeCursor code(text);
  while (!code.AtEnd() && code.Peek() != kEndOfOperands) {
    const bool literal = code.Accept(kTextPiece) || code.Accept(kOtherTextPiece);
    const std::string piece =
        literal ? std::string(code.ZeroTerminated()) : Eval_Operand_Text(code).value;
    // Giving way discards all the text gathered so far, literals included: "Tel. " and an empty
    // operand, then the alternative "none", give just "none". A literal piece does not give way,
    // even when it is empty.
    if (!literal && piece.empty() && code.Accept(kAlternativePiece)) {
      composite.clear();
      continue;
    }
    Append_Bounded(composite, piece, kMaxCompositeLength);
    // Reaching an alternative here means that the piece before it was used, so the rest is
    // ignored. Leaving before the separator is added keeps it from trailing.
    if (code.AtEnd() || code.Peek() == kAlternativePiece || code.Peek() == kEndOfOperands) break;
    Append_Bounded(composite, separator, kMaxCompositeLength);
  }
  return composite;
}

// A failure in any item or piece discards everything gathered, unlike in Eval_Composite_Text.
Evaluated<SplitText> Eval_Composite_Text_Ex(CodeRef text, SplitSide side) {
  SplitText out;
  CodeCursor code(text);
  while (!code.AtEnd() && code.Peek() != kEndOfOperands) {
    if (side == SplitSide::Before && code.Peek() == kSplitMark) break;
    if (const RuntimeError error = Read_Number_Items(code, out); Failed(error)) return {{}, error};
    if (code.Accept(kSplitMark)) {
      // Starting afresh at each mark leaves the text after the last one: for `After`, "ab" > "cd"
      // > "ef" drops "ab", then "cd", and answers "ef".
      out.text.clear();
      out.split = true;
    } else if (code.Peek() != kEndOfOperands) {
      const Evaluated<std::string> piece = Eval_Operand_Display(code);
      if (!piece) return {{}, piece.error};
      // A piece that would pass the line length is left out whole and ends the walk: with a limit
      // of 80, 75 characters and a piece of 10 stay at 75.
      if (out.text.size() + piece.value.size() > Start_Configuration().lineLength) break;
      out.text += piece.value;
    }
  }
  // Without a mark, all the text belongs to the front side. The '=' and '<' numbers are still
  // answered.
  if (side == SplitSide::After && !out.split) out.text.clear();
  return {std::move(out)};
}

Evaluated<Value> Read_Field_As(ValueType type, FileNumber file, ViewNumber view, uint16_t item) {
  return Eval_Expression(Reference_Operand({file, view, item}),
                         [type](CodeCursor& code) { return Eval_Operand_As(type, code); });
}

Evaluated<int16_t> Read_Field_Short(FileNumber file, ViewNumber view, uint16_t item) {
  return Eval_Expression(Reference_Operand({file, view, item}), Eval_Operand_I16);
}

}  // namespace kiv
