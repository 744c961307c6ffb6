/*
 * Decodes the option and range lists of a field and evaluates their expressions. For_Each_Option
 * passes each value to a visitor as it is computed, reading through a file's view where an entry
 * asks for it, while Evaluate_Ranges collects its results in a vector. Both move one cursor along
 * the list, so an entry has to be consumed whole before the next can be read.
 */
#include "qz/interpreter/fields/field_lists.h"

#include "db/file_layer.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/borrowed_view.h"

namespace kiv {
namespace {

constexpr size_t kEntryHeaderSize = 3;  // the kind and the length

bool Has_Another_Entry(const CodeCursor& list) {
  return !list.AtEnd() && list.Peek() != kEndOfList;
}

CodeCursor Take_Sized(CodeCursor& list) { return list.Take(list.U16()); }

std::optional<CodeCursor> Take_Block(CodeCursor& list, uint8_t kind) {
  if (!list.Accept(kind)) return std::nullopt;
  return Take_Sized(list);
}

// The value of these two says whether the walk goes on.
Evaluated<bool> Visit(CodeCursor expression, OptionPart part, const OptionVisitor& visit) {
  const auto [value, error] = Eval_Operand_Value(expression);
  // The visitor is not called for an expression that failed.
  return {!Failed(error) && visit(part, value.View()), error};
}

Evaluated<bool> Visit_Records(const FileOptions& options, const OptionVisitor& visit) {
  const BorrowedView view(options.file, options.view);
  if (!view.IsOpen()) return {false};
  RuntimeError read = Read_First(options.file, options.view);
  for (; !Failed(read); read = Read_Next(options.file, options.view)) {
    // Visit takes its cursor by value, so the same expression starts from its beginning for the
    // next record.
    Evaluated<bool> step = Visit(options.value, OptionPart::Value, visit);
    if (step.value && options.description) {
      step = Visit(*options.description, OptionPart::Description, visit);
    }
    if (!step.value) return step;
  }
  // A list cut short by a damaged file would refuse values that are there.
  if (!Ends_Walk(read)) return {false, read};
  return {true};
}

Evaluated<bool> Visit_Entry(CodeCursor& list, const OptionVisitor& visit) {
  const uint8_t kind = list.U8();
  const uint16_t length = list.U16();
  if (kind == kListFromFile) {
    // The length is not used here: decoding itself moves the cursor past the entry's blocks.
    const FileOptions options = Decode_Field_Check(list);
    return list.Ok() ? Visit_Records(options, visit) : Evaluated<bool>{false};
  }
  const CodeCursor body = list.Take(length);
  if (kind == kListValue) return Visit(body, OptionPart::Value, visit);
  if (kind == kListDescription) return Visit(body, OptionPart::Description, visit);
  // An entry of another kind is passed over by its length.
  return {true};
}

}  // namespace

FileOptions Decode_Field_Check(CodeCursor& list) {
  // Braced initializers run from left to right, so this order is the order of the bytes in the
  // list.
  return {.file = list.U16(),
          .view = list.U16(),
          .flags = list.U8(),
          .value = Take_Sized(list),
          .description = Take_Block(list, kListDescription),
          .storedValue = Take_Block(list, kListCondition)};
}

RuntimeError For_Each_Option(CodeRef list, const OptionVisitor& visit) {
  CodeCursor cursor(list);
  while (Has_Another_Entry(cursor)) {
    const auto [goesOn, error] = Visit_Entry(cursor, visit);
    // Without an error, this is a visitor that had enough, a view that did not open or an entry
    // that could not be decoded.
    if (!goesOn) return error;
  }
  return RuntimeError::None;
}

Evaluated<std::vector<PermittedRange>> Evaluate_Ranges(CodeRef list) {
  std::vector<PermittedRange> ranges;
  CodeCursor cursor(list);
  while (Has_Another_Entry(cursor)) {
    PermittedRange& range = ranges.emplace_back();
    for (Value* bound : {&range.low, &range.high}) {
      cursor.Skip(kEntryHeaderSize);
      Evaluated<Value> evaluated = Eval_Operand_Value(cursor);
      // One bound that fails discards the ranges gathered so far.
      if (!evaluated) return {.error = evaluated.error};
      *bound = std::move(evaluated.value);
    }
    if (std::optional<CodeCursor> description = Take_Block(cursor, kListDescription)) {
      range.description = Eval_Operand_Display(*description).value;
    }
    // The condition is not used, but must be passed to reach the next entry.
    Take_Block(cursor, kListCondition);
  }
  return {std::move(ranges)};
}

}  // namespace kiv
