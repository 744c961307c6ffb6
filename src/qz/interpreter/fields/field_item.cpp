/*
 * Answers what other field code asks of an item: which data item it names, how it is aligned,
 * whether a key is in its table and how its number is scaled. Field_Scale gives a power of ten,
 * and Scale_Field_Text applies one to the text. Some answers are computed by the program's own
 * expressions, so asking can fail.
 */
#include "qz/interpreter/fields/field_item.h"

#include <algorithm>

#include "qz/base/text.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/run.h"
#include "qz/program/program.h"
#include "qz/values/number_text.h"

namespace kiv {

std::optional<ItemDesc> Field_Data_Item(const ObjectDef& field) {
  if (!field.attr.HasValueOperand()) return std::nullopt;
  // An element with a computed subscript has an inline block before its reference.
  const CodeRef operand = field.attr.value;
  CodeCursor code(operand);
  if (Failed(Run_Inline_Code(code))) return std::nullopt;
  const ItemDesc* desc = Find_Item(code);
  if (desc == nullptr) return std::nullopt;
  return *desc;
}

int Item_Mode(const ObjectItem& item) {
  const int mode = item.modeFlags & field::kAlignmentMask;
  return mode == field::kComputedAlignment ? Eval_Expr_Int(item.mode) : mode;
}

bool Has_Key_Entry(uint16_t keyCode, std::span<const KeyEntry> table) {
  return std::ranges::find(table, keyCode, &KeyEntry::keyCode) != table.end();
}

std::optional<int> Field_Scale(const ObjectItem& item, const ItemDesc& desc) {
  if (!field::Has(item.inputFlags, field::kScaled) || !Has_Numeric_Class(desc.type)) return 0;
  const Evaluated<int> places = Eval_Expr_Short(item.scale);
  // An error that is raised but does not stop the caller falls through to the value that came with
  // it.
  if (!places && Stops(Raise_Runtime_Error(RuntimeError::ScalingFailed))) return std::nullopt;
  return places.value;
}

std::string Scale_Field_Text(std::string_view text, int places, const ObjectItem& item) {
  // Only a '-' at the very front counts as a sign when the point is moved.
  const char first = First_Non_Blank(text);
  // " +12" becomes "12" and " -5" becomes "-5"; text without a sign keeps its leading blanks.
  if (Is_Sign_Char(first)) text = Skip_Blanks(text).substr(first == '+' ? 1 : 0);
  return Shift_Decimal_Point(text, places, field::Has(item.optionFlags, field::kRoundsScaling),
                             Program_Header().separator);
}

void Set_Error_Argument(std::string argument) {
  // Static, so that the pointer handed on stays valid after the return, until the next call
  // replaces the text.
  static std::string kept;
  kept = std::move(argument);
  Set_Error_Item_Name(kept.c_str());
}

}  // namespace kiv
