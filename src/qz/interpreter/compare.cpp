#include "qz/interpreter/compare.h"

#include <algorithm>
#include <array>

#include "qz/base/text.h"
#include "qz/values/conversion.h"
#include "qz/values/decimal.h"
#include "qz/values/fitting.h"

namespace kiv {
namespace {

template <typename T>
int Order(const T& a, const T& b) {
  if (a < b) return -1;
  return b < a ? 1 : 0;
}

RuntimeError Parse(std::string_view bytes, const ItemDesc& desc, Decimal& number) {
  switch (Decimal_From_Value(bytes, desc, number)) {
    case DecimalParse::Ok: return RuntimeError::None;
    case DecimalParse::TooManyDigits: return RuntimeError::DecimalOperandInvalid;
    default: return RuntimeError::DecimalNotANumber;
  }
}

Evaluated<int> Compare_As_Decimals(const ValueView& a, const ValueView& b) {
  Decimal left;
  Decimal right;
  if (const RuntimeError error = Parse(a.bytes, a.desc, left); Failed(error)) return {0, error};
  if (const RuntimeError error = Parse(b.bytes, b.desc, right); Failed(error)) return {0, error};
  return {Decimal_Compare(left, right)};
}

// Truncated to the type, as a conversion would do: an unsigned 65535 equals a signed -1.
int64_t Integer_As(const ValueView& value, ValueType type) {
  const int64_t number = Load_Integer(value.bytes, value.desc.type);
  if (value.desc.type == type) return number;
  std::array<char, sizeof(int32_t)> converted{};
  Store_Integer(converted, number, type);
  return Load_Integer({converted.data(), converted.size()}, type);
}

int Compare_Texts(std::string_view a, std::string_view b, const ItemDesc& desc) {
  if (desc.length != 0) {
    a = a.substr(0, desc.length);
    b = b.substr(0, desc.length);
  }
  if (desc.HasDisplayFlag(kDisplayBinaryText)) return Order(a, b);
  return Order(Until_Nul(a), Until_Nul(b));
}

RuntimeError Bring_To(ValueView& value, const ItemDesc& common, ScratchScope& scope) {
  const std::span<char> buffer = Take_Scratch(scope, common.length).first(common.length);
  RuntimeError error = RuntimeError::None;
  if (value.desc.type == common.type) {
    Copy_Fitted(buffer, value.bytes);
  } else {
    error = Convert_Value(buffer, value.bytes, common, value.desc);
  }
  value = {{buffer.data(), buffer.size()}, common};
  return error;
}

}  // namespace

Evaluated<int> Compare_Values(std::string_view a, std::string_view b, const ItemDesc& desc) {
  const ValueType type = desc.type;
  if (Is_Binary_Integer(type)) return {Order(Load_Integer(a, type), Load_Integer(b, type))};
  if (type == ValueType::Float || type == ValueType::Double) {
    return {Order(Load_Floating(a, type), Load_Floating(b, type))};
  }
  if (type == ValueType::NumericText || Is_Date_Or_Time(type))
    return Compare_As_Decimals({a, desc}, {b, desc});
  return {Is_Text_Type(type) ? Compare_Texts(a, b, desc) : 0};
}

RuntimeError Unify_Compare_Types(ValueView& a, ValueView& b, ScratchScope& scope) {
  ItemDesc common = a.desc.type >= b.desc.type ? a.desc : b.desc;
  common.length = std::max({a.desc.length, b.desc.length, uint32_t{1}});
  if (common.type == ValueType::NumericText && a.desc.type != b.desc.type) {
    // The other's digits could cut the binary number, so both take the program's full shape.
    common = Program_Decimal_Desc();
    for (ValueView* value : {&a, &b}) {
      const std::span<char> buffer = Take_Scratch(scope, common.length).first(common.length);
      const RuntimeError error = Convert_Value(buffer, value->bytes, common, value->desc);
      if (Failed(error)) return error;
      *value = {{buffer.data(), buffer.size()}, common};
    }
    return RuntimeError::None;
  }
  if (const RuntimeError error = Bring_To(a, common, scope); Failed(error)) return error;
  return Bring_To(b, common, scope);
}

Evaluated<int> Compare_Values(const ValueView& a, const ValueView& b) {
  const ValueType higher = std::max(a.desc.type, b.desc.type);
  if (Is_Binary_Integer(higher)) return {Order(Integer_As(a, higher), Integer_As(b, higher))};
  if (higher == ValueType::NumericText) return Compare_As_Decimals(a, b);

  ScratchScope scope("compare");
  ValueView left = a;
  ValueView right = b;
  if (Failed(Unify_Compare_Types(left, right, scope))) return {0, RuntimeError::IncomparableTypes};
  return Compare_Values(left.bytes, right.bytes, left.desc);
}

bool Fits_Pattern(std::string_view text, std::string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && (i >= text.size() || pattern[i] != text[i])) return false;
  }
  return true;
}

}  // namespace kiv
