#include "qz/interpreter/fields/field_checks.h"

#include <algorithm>
#include <limits>

#include "qz/base/language.h"
#include "qz/base/message_box.h"
#include "qz/base/start_configuration.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_lists.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"
#include "qz/values/conversion.h"
#include "qz/values/decimal.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

using field::Has;

constexpr LocalText kOptionsHeading{
    "Opciones permitidas : ", "Permitted options : ", "Opções permitidas : "};
constexpr LocalText kRangesHeading{"Rango válido : ", "Valid range : ", "Faixa válida : "};

constexpr ItemDesc kSpinNumber = Make_Item_Desc(ValueType::Int32);

// False, and no change, when the message would reach the line length.
bool Append_If_Room(std::string& message, std::string_view addition) {
  if (message.size() + addition.size() >= Start_Configuration().lineLength) return false;
  message += addition;
  return true;
}

void Tell_User(std::string_view message) {
  Warning_Beep();
  Show_Tip_Text(message);
}

// No order when the two cannot be compared; that is raised, and is an error only if it stops.
Evaluated<std::optional<int>> Order_Of(const ValueView& value, const ValueView& other) {
  const Evaluated<int> order = Compare_Values(value, other);
  if (order) return {order.value};
  if (!Stops(Raise_Runtime_Error(RuntimeError::IncomparableTypes))) return {};
  return {.error = RuntimeError::IncomparableTypes};
}

Evaluated<bool> Lies_In(const ValueView& value, const PermittedRange& range) {
  const auto low = Order_Of(value, range.low.View());
  if (!low.value || *low.value < 0) return {false, low.error};
  const auto high = Order_Of(value, range.high.View());
  return {high.value && *high.value <= 0, high.error};
}

Evaluated<bool> Check_Ranges(const ValueView& value, std::span<const PermittedRange> ranges) {
  for (const PermittedRange& range : ranges) {
    const Evaluated<bool> inside = Lies_In(value, range);
    if (inside.value || Failed(inside.error)) return inside;
  }
  std::string message = Localized(kRangesHeading);
  for (const auto& [low, high, description] : ranges) {
    const std::string text =
        Join_Texts({Display_Text(low.View()), "..", Display_Text(high.View()), " ",
                    description.value_or(""), description ? " " : "", "; "});
    if (!Append_If_Room(message, text)) break;
  }
  Tell_User(message);
  return {false};
}

bool Passes_Declared_Checks(const ValueView& value, const ObjectItem& item) {
  const bool checksOptions =
      Has(item.checkFlags, field::kChecksOptions) && !Has(item.checkFlags, field::kListField);
  if (checksOptions) {
    // The options may come from a file that cannot be read, which is no answer.
    const Evaluated<bool> permitted = Option_Check(value, item);
    Raise_Runtime_Error(permitted.error);
    if (!permitted.value) return false;
  }
  if (Has(item.checkFlags, field::kChecksRanges) && !Range_Check(value, item).value) return false;
  if (!Has(item.stepFlags, field::kChecksStep) || !Has_Numeric_Class(value.desc.type)) return true;

  const RuntimeError error = Step_Check(Value_To_Text(value.bytes, value.desc), item);
  Raise_Runtime_Error(error);
  return !Failed(error);
}

int64_t Bound_As_Integer(const Value& bound) {
  std::string bytes(kSpinNumber.length, '\0');
  Convert_Value(bytes, bound.bytes, kSpinNumber, bound.desc);
  return Load_Integer(bytes, kSpinNumber.type);
}

// The nearest bound in the direction of travel, or the last one when there is none that way.
int64_t Move_Into_Ranges(int64_t number, bool upwards, std::span<const PermittedRange> ranges) {
  if (ranges.empty()) return number;
  int64_t moved = Bound_As_Integer(ranges.front().low);
  for (const PermittedRange& range : ranges) {
    const int64_t low = Bound_As_Integer(range.low);
    const int64_t high = Bound_As_Integer(range.high);
    if (upwards && low > number) return low;
    if (upwards || high <= number) moved = high;
  }
  return moved;
}

// In the item's type, or as an integer when the item cannot hold it.
Value Spin_Value(int64_t number, const ItemDesc& desc) {
  Value value{std::string(desc.length, '\0'), desc};
  if (!Failed(Text_To_Value(value.bytes, std::to_string(number), desc))) return value;
  value = {std::string(kSpinNumber.length, '\0'), kSpinNumber};
  Store_Integer(value.bytes, number, kSpinNumber.type);
  return value;
}

}  // namespace

Evaluated<bool> Option_Check(const ValueView& value, const ObjectItem& item) {
  Evaluated<bool> permitted;
  const RuntimeError error =
      For_Each_Option(item.options, [&](OptionPart part, const auto& option) {
        if (part != OptionPart::Value) return true;
        const auto order = Order_Of(value, option);
        permitted = {order.value == 0, order.error};
        return !permitted.value && !Failed(permitted.error);
      });
  if (Failed(error)) return {false, error};
  if (permitted.value || Failed(permitted.error)) return permitted;

  std::string message = Localized(kOptionsHeading);
  For_Each_Option(item.options, [&](OptionPart, const ValueView& option) {
    return Append_If_Room(message, Display_Text(option) + ", ");
  });
  Tell_User(message);
  return {false};
}

Evaluated<bool> Range_Check(const ValueView& value, const ObjectItem& item) {
  const auto ranges = Evaluate_Ranges(item.ranges);
  return ranges ? Check_Ranges(value, ranges.value) : Evaluated<bool>{false, ranges.error};
}

RuntimeError Step_Check(std::string_view number, const ObjectItem& item) {
  const Evaluated<std::string> stepText = Eval_Expr_Text(item.step);
  Decimal step;
  if (!stepText || Decimal_From_Text(stepText.value, step) != DecimalParse::Ok) {
    return RuntimeError::StepNotANumber;
  }
  if (!Decimal_Is_Nonzero(step)) return RuntimeError::None;

  Decimal rest;
  if (Decimal_From_Text(number, rest) != DecimalParse::Ok) return RuntimeError::StepNotANumber;
  if (Decimal_Remainder(step, rest) && !Decimal_Is_Nonzero(rest)) return RuntimeError::None;
  Set_Error_Argument(stepText.value);
  return RuntimeError::NotMultipleOfStep;
}

CheckOutcome Field_Checks(const ValueView& value, const ObjectItem& item, bool skipChecks) {
  if (!skipChecks && !Passes_Declared_Checks(value, item)) return {.permitted = false};
  if (!Has(item.checkFlags, field::kHasValidationProcedure)) return {};
  return {.control = Run_Code(item.validationProcedure)};
}

std::string Spin_Field_Step(std::string_view text, int direction, const ObjectDef& field) {
  const ItemDesc desc = Field_Data_Item(field).value_or(kSpinNumber);
  const bool upwards = direction > 0;
  const int64_t lowest = desc.AcceptsNegative() ? std::numeric_limits<int32_t>::min() : 0;
  int64_t number = Text_To_Integer(ValueType::Int32, text).value_or(0) + (upwards ? 1 : -1);
  number = std::clamp<int64_t>(number, lowest, std::numeric_limits<int32_t>::max());

  if (Has(field.item.checkFlags, field::kChecksRanges)) {
    const std::vector<PermittedRange> ranges = Evaluate_Ranges(field.item.ranges).value;
    if (!Check_Ranges(Spin_Value(number, desc).View(), ranges).value) {
      number = Move_Into_Ranges(number, upwards, ranges);
    }
  }
  return std::to_string(number);
}

}  // namespace kiv
