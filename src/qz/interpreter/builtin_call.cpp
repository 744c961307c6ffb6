#include "qz/interpreter/builtin_call.h"

#include "qz/base/start_configuration.h"

namespace kiv {

StatementResult Return_Secret(Statement& call, const ValueView& value) {
  Trace_Details({LogItem::Bracketed(" = "), LogItem::Raw(kSecretMask)});
  call.Skip(sizeof kEndOfOperands);
  return call.Store(value);
}

size_t Line_Length() { return Start_Configuration().lineLength; }

ValueView Text_Like(std::string_view text, const ItemDesc& operand) {
  ValueView value{text, operand};
  value.desc.length = static_cast<uint32_t>(text.size());
  value.desc.typeFlags &= ~kTypeDimensioned;
  value.desc.upperBounds = {};
  return value;
}

InOut::InOut(Statement& call, Allow allow) : place_(call) {
  Operand operand;
  Require(Decode_Operand(call, allow, operand));
  isLiteral_ = operand.isLiteral;
  value_ = {std::string(operand.length, '\0'), operand.desc, operand.kind, operand.headerLength};
  Require(Fetch_Operand(operand, value_.bytes));
}

StatementResult InOut::Store(const ValueView& value) const {
  return Statement(place_).Store(value);
}

StatementResult InOut::StoreText(std::string_view text, ValueType type) const {
  return Store(Text_Value(text, type));
}

StatementResult InOut::StoreUnsigned(uint32_t number) const {
  return Statement(place_).StoreUnsigned(number);
}

}  // namespace kiv
