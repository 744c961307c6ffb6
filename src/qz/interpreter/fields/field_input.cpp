#include "qz/interpreter/fields/field_input.h"

#include <algorithm>

#include "qz/base/text.h"
#include "qz/interpreter/compare.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/fields/field_checks.h"
#include "qz/interpreter/fields/password.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/run.h"
#include "qz/values/conversion.h"
#include "qz/values/fitting.h"

namespace kiv {
namespace {

using field::Has;

bool valueChanged = false;

Evaluated<Value> Typed_Value(std::string text, const ItemDesc& desc, const ObjectItem& item) {
  const std::optional<int> places = Field_Scale(item, desc);
  if (!places) return {.error = RuntimeError::ScalingFailed};
  if (Has(item.inputFlags, field::kScaled) && Has_Numeric_Class(desc.type)) {
    text = Scale_Field_Text(text, -*places, item);
  }
  Value value{std::string(desc.length, '\0'), desc};
  const RuntimeError error = Text_To_Value(value.bytes, text, desc);
  return {std::move(value), error};
}

bool Is_Missing(const Value& value) {
  Value empty = value;
  Text_To_Value(empty.bytes, "", empty.desc);
  return Compare_Values(value.View(), empty.View()).value == 0;
}

std::string Without_Sign_Of_Zero(std::string_view number) {
  std::string text(number);
  if (text.find_first_not_of(" -0.") == std::string::npos) std::erase(text, '-');
  return text;
}

RuntimeError Encipher(Value& password, size_t width, const ObjectItem& item) {
  std::string text(password.Text());
  const RuntimeError error =
      Check_And_Encipher_Password(text, width, PasswordRules::FromWord(item.passwordRules));
  Copy_Fitted(password.bytes, text);
  password.kind = OperandKind::Array;  // stored byte for byte
  return error;
}

// One typed text on its way into a data item.
class Entry {
 public:
  Entry(const ObjectDef& field, const ItemDesc& desc, const StoreOptions& options)
      : item_(field.item), target_(field.attr.value), desc_(desc), options_(options) {}

  StoreOutcome Take(std::string_view text, size_t width) {
    const RuntimeError error = ConvertAndStore(text, width);
    if (!Failed(error)) return Check();
    const bool handled = Has(item_.checkFlags, field::kHasErrorProcedure) &&
                         Run_Code(item_.errorProcedure) == ControlCode::None;
    return {.error = handled ? RuntimeError::None : error};
  }

 private:
  RuntimeError ConvertAndStore(std::string_view text, size_t width) {
    const bool isNumber = desc_.type == ValueType::NumericText;
    auto [value, error] =
        Typed_Value(isNumber ? Without_Sign_Of_Zero(text) : std::string(text), desc_, item_);
    newValue_ = std::move(value);
    if (!Failed(error) && Has(item_.optionFlags, field::kPassword)) {
      error = Encipher(newValue_, width, item_);
    }
    if (!Failed(error)) error = Store();
    if (Failed(error)) return error;

    const bool incomplete = !text.empty() && Trim(text).size() < width;
    return incomplete && Has(item_.inputFlags, field::kMustFillWidth)
               ? RuntimeError::InputIncomplete
               : RuntimeError::None;
  }

  RuntimeError Store() {
    valueChanged = false;
    if (options_.checkOnly) return RuntimeError::None;
    Evaluated<Value> old = Eval_Code_Text(target_);
    if (!old) return old.error;
    oldValue_ = std::move(old.value);
    if (const RuntimeError error = Assign(newValue_); Failed(error)) return error;
    changed_ = Eval_Code_Text(target_).value.bytes != oldValue_.bytes;
    valueChanged = changed_;
    return RuntimeError::None;
  }

  RuntimeError Assign(const Value& value) const {
    CodeCursor target(target_);
    return Assign_Operand(target, value.View());
  }

  void RestoreOldValue() {
    if (options_.checkOnly) return;
    oldValue_.kind = OperandKind::Array;  // byte for byte
    Raise_Runtime_Error(Assign(oldValue_));
  }

  StoreOutcome Check() {
    const CheckOutcome checked = Field_Checks(newValue_.View(), item_, options_.skipChecks);
    if (!checked.permitted) return {.refused = true};
    if (checked.control != ControlCode::None) return Obey(checked.control);
    if (!changed_ || !Has(item_.checkFlags, field::kHasChangeProcedure)) return {};

    const ControlCode control = Run_Code(item_.changeProcedure);
    if (control == ControlCode::Retry) {
      Set_Control_Word(ControlCode::None);
      RestoreOldValue();
    }
    return control == ControlCode::None ? StoreOutcome{} : Obey(control);
  }

  StoreOutcome Obey(ControlCode control) {
    const bool retries =
        control == ControlCode::RetryWithValue || control == ControlCode::RetryWithInitialValue;
    const bool proceeds = control == ControlCode::ProceedWithValue;
    if (retries || proceeds) Set_Control_Word(ControlCode::None);
    if (control == ControlCode::RetryWithInitialValue) RestoreOldValue();
    return {.refused = !proceeds, .done = retries, .leave = proceeds};
  }

  const ObjectItem& item_;
  CodeRef target_;
  ItemDesc desc_;
  StoreOptions options_;
  Value newValue_;
  Value oldValue_;
  bool changed_ = false;  // its own copy, since a procedure may store into another field
};

}  // namespace

RuntimeError Validate_Input(const ObjectDef& field, std::string_view text, size_t width) {
  const std::optional<ItemDesc> desc = Field_Data_Item(field);
  if (!desc) return RuntimeError::NoDataItem;
  text = Until_Nul(text);
  const auto [value, error] = Typed_Value(std::string(text), *desc, field.item);
  if (Failed(error)) return error;

  if (Has(field.item.inputFlags, field::kRequired) && Is_Missing(value)) {
    return RuntimeError::ValueRequired;
  }
  if (Has(field.item.inputFlags, field::kMustFillWidth) && width > 0 &&
      (text.size() < width || text.front() == ' ' || text[width - 1] == ' ')) {
    return RuntimeError::InputIncomplete;
  }
  return RuntimeError::None;
}

StoreOutcome Store_Input(const ObjectDef& field, std::string_view text, size_t width,
                         const StoreOptions& options) {
  const std::optional<ItemDesc> desc = Field_Data_Item(field);
  if (!desc) return {.error = RuntimeError::NoDataItem};
  return Entry(field, *desc, options).Take(Until_Nul(text), width);
}

bool Field_Value_Changed() { return valueChanged; }

}  // namespace kiv
