#include "builder/expr.h"

#include <array>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <utility>

#include "builder/code.h"
#include "builder/operands.h"
#include "platform/code_page.h"

namespace kiv::builder {

struct Expr::Node {
  ItemDesc type;
  std::string literal{};
  std::optional<OperandRef> reference{};
  Exprs subscripts{};
  std::optional<Expr> part{};
  Operands lookup{};
  Computation computation{};
};

namespace {

template <Scalar T>
Expr Binary_Literal(ValueType type, T number) {
  return Expr::Literal(type, ByteWriter().Write(number).View());
}

Expr Text_Literal(ValueType type, std::string_view text) {
  return Expr::Literal(type, ByteWriter().ZeroTerminated(text).View());
}

std::string Fixed_Notation(double number) {
  std::array<char, 512> digits{};
  return {digits.data(),
          std::to_chars(digits.begin(), digits.end(), number, std::chars_format::fixed).ptr};
}

ItemDesc Arithmetic_Type(Opcode opcode, ValueType a, ValueType b) {
  if (a == ValueType::Date && b == ValueType::Date) return Make_Item_Desc(ValueType::Int32);
  if (Is_Date_Or_Time(a)) return Make_Item_Desc(a);
  if (Is_Date_Or_Time(b)) return Make_Item_Desc(b);
  if (Is_Floating_Type(a) || Is_Floating_Type(b)) return Make_Item_Desc(ValueType::Double);
  const bool staysWhole = opcode != Opcode::Divide && opcode != Opcode::Power;
  if (staysWhole && Is_Binary_Integer(a) && Is_Binary_Integer(b))
    return Make_Item_Desc(ValueType::Int32);
  return kAnyDecimal;
}

// A type that can hold either of two values.
ItemDesc Common_Type(ValueType a, ValueType b) {
  if (Is_Numeric_Type(a) && Is_Numeric_Type(b)) return Arithmetic_Type(Opcode::Add, a, b);
  return a == b && Is_Date_Or_Time(a) ? Make_Item_Desc(a) : kAnyText;
}

}  // namespace

Expr::Expr(Node node) : node_(std::make_shared<const Node>(std::move(node))) {}

Expr::Expr(double number) : Expr(Number(Fixed_Notation(number))) {}

Expr::Expr(std::string_view text) : Expr(AnsiText(From_Utf8(text))) {}

Expr Expr::Integer(int64_t number) {
  if (!std::in_range<int32_t>(number)) return Number(std::to_string(number));
  return Binary_Literal(ValueType::Int32, static_cast<int32_t>(number));
}

Expr Expr::Literal(ValueType type, std::string_view bytes) {
  return Expr(
      Node{.type = Make_Item_Desc(type), .literal = ByteWriter().Write(type).Bytes(bytes).Take()});
}

Expr Expr::Reference(OperandRef reference, const ItemDesc& type) {
  return Expr(Node{.type = type, .reference = reference});
}

Expr Expr::Computed(const ItemDesc& type, Computation computation) {
  return Expr(Node{.type = type, .computation = std::move(computation)});
}

Expr Expr::operator[](const Expr& subscript) const {
  Node element = *node_;
  element.reference = Ref();
  element.subscripts.push_back(subscript);
  return Expr(std::move(element));
}

Expr Expr::Part(const Expr& part) const {
  Node whole = *node_;
  whole.reference = Ref();
  whole.part = part;
  whole.type = part.Type();
  return Expr(std::move(whole));
}

Expr Expr::In(const Locator& record) const {
  Node field = *node_;
  // An empty reference makes the lookup read the field's own view.
  field.lookup = {OperandRef{}, Lookup(Ref(), record)};
  return Expr(std::move(field));
}

Expr Expr::As(const Item& type) const {
  return Computed(type.desc, [value = *this, type = type.desc](Code& code, const Expr& target) {
    const Expr converted = code.Temporary(type);
    code.Set(converted, value);
    code.Set(target, converted);
  });
}

const ItemDesc& Expr::Type() const { return node_->type; }

OperandRef Expr::Ref() const {
  if (!node_->reference) throw std::logic_error("a variable or a field is needed here");
  return *node_->reference;
}

const Expr::Computation* Expr::Computes() const {
  return node_->computation ? &node_->computation : nullptr;
}

Operands Expr::Encoding() const {
  if (!node_->literal.empty()) return {Bytes(node_->literal)};
  uint8_t descriptor = kOperandReference;
  if (!node_->subscripts.empty()) descriptor |= kOperandSubscripted;
  if (node_->part) descriptor |= kOperandQualified;
  if (!node_->lookup.empty()) descriptor |= kOperandLookup;

  Operands pieces = {U8(descriptor), Ref(), Each(node_->subscripts)};
  if (node_->part) pieces.emplace_back(*node_->part);
  pieces.emplace_back(node_->lookup);
  return pieces;
}

Expr Expr::Arithmetic(Opcode opcode, const Expr& a, const Expr& b) {
  return Computed(Arithmetic_Type(opcode, a.Type().type, b.Type().type),
                  [=](Code& code, const Expr& target) {
                    code.Emit(opcode, {a, b, target});
                  });
}

Expr Expr::Comparison(Opcode opcode, const Expr& a, const Expr& b) {
  return Computed(kTruthType, [=](Code& code, const Expr& target) {
    code.Emit(opcode, {a, b, target});
  });
}

Expr Expr::Logical(Opcode test, Opcode opcode, const Expr& a, const Expr& b) {
  return Computed(kTruthType, [=](Code& code, const Expr& target) {
    // The test finds the destination by counting back from the end, so it must be a plain one.
    const Expr result = code.Temporary(kTruthType);
    const Expr left = code.Evaluate(a);
    const Piece label = U16(code.NextLine());
    code.Emit(test, {left, label});
    code.Emit(opcode, {label, left, b, result});
    code.Set(target, result);
  });
}

Expr Number(std::string_view digits) {
  const size_t integerDigits = std::min(digits.find('.'), digits.size());
  const size_t decimals = digits.size() - std::min(integerDigits + 1, digits.size());
  ByteWriter bytes;
  bytes.U8(static_cast<uint8_t>(integerDigits)).U8(static_cast<uint8_t>(decimals));
  bytes.ZeroTerminated(decimals > 0 ? digits : digits.substr(0, integerDigits));
  return Expr::Literal(ValueType::NumericText, bytes.View());
}

Expr DateValue(std::string_view yyyymmdd) { return Text_Literal(ValueType::Date, yyyymmdd); }

Expr TimeValue(std::string_view hhmmss) { return Text_Literal(ValueType::Time, hhmmss); }

Expr Int16Value(int16_t number) { return Binary_Literal(ValueType::Int16, number); }

Expr DoubleValue(double number) { return Binary_Literal(ValueType::Double, number); }

Expr AnsiText(std::string_view bytes) { return Text_Literal(ValueType::Text, bytes); }

Expr Power(const Expr& a, const Expr& b) { return Expr::Arithmetic(Opcode::Power, a, b); }

Expr Like(const Expr& text, const Expr& pattern) {
  return Expr::Comparison(Opcode::Like, text, pattern);
}

Expr Choose(const Expr& condition, const Expr& ifTrue, const Expr& ifFalse) {
  const Expr truth = condition.Type().type == kTruthType.type ? condition : condition != 0;
  return Expr::Computed(
      Common_Type(ifTrue.Type().type, ifFalse.Type().type), [=](Code& code, const Expr& target) {
        code.Emit(Opcode::Conditional,
                  {truth, Sized({Inline(ifTrue)}), Sized({Inline(ifFalse)}), target});
      });
}

}  // namespace kiv::builder
