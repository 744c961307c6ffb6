// Values: literals, variables, fields, and computations over them written with C++ operators.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "builder/item.h"
#include "qz/program/bytecode.h"

namespace kiv::builder {

class Code;
class Piece;
struct Locator;

// Cheap to copy. A computation emits its statements wherever it is used, each time it is used.
class Expr {
 public:
  using Computation = std::function<void(Code& code, const Expr& target)>;

  // Whole numbers are 32-bit integers when they fit; any other number is a numeric text.
  template <std::integral T>
  Expr(T number) : Expr(Integer(static_cast<int64_t>(number))) {}
  Expr(double number);
  Expr(const char* text) : Expr(std::string_view(text)) {}
  Expr(const std::string& text) : Expr(std::string_view(text)) {}
  Expr(std::string_view text);

  // `bytes` follow the type's code as they are.
  static Expr Literal(ValueType type, std::string_view bytes);
  static Expr Reference(OperandRef reference, const ItemDesc& type);
  // `type` is that of the temporary that takes the result when nothing else does.
  static Expr Computed(const ItemDesc& type, Computation computation);

  // An element: matrix[row][column].
  Expr operator[](const Expr& subscript) const;
  // The part of this item or element over which `part` lies.
  Expr Part(const Expr& part) const;
  // This field in another record of its view.
  Expr In(const Locator& record) const;
  // This value in a temporary of the given type.
  Expr As(const Item& type) const;

  const ItemDesc& Type() const;
  // Of a reference only.
  OperandRef Ref() const;

  // Null unless it needs statements.
  const Computation* Computes() const;
  // The operand of anything else.
  std::vector<Piece> Encoding() const;

  friend Expr operator+(const Expr& a, const Expr& b) { return Arithmetic(Opcode::Add, a, b); }
  friend Expr operator-(const Expr& a, const Expr& b) { return Arithmetic(Opcode::Subtract, a, b); }
  friend Expr operator*(const Expr& a, const Expr& b) { return Arithmetic(Opcode::Multiply, a, b); }
  friend Expr operator/(const Expr& a, const Expr& b) { return Arithmetic(Opcode::Divide, a, b); }
  friend Expr operator%(const Expr& a, const Expr& b) {
    return Arithmetic(Opcode::Remainder, a, b);
  }
  friend Expr operator-(const Expr& a) { return 0 - a; }
  friend Expr Power(const Expr& a, const Expr& b);

  friend Expr operator==(const Expr& a, const Expr& b) { return Comparison(Opcode::Equal, a, b); }
  friend Expr operator!=(const Expr& a, const Expr& b) {
    return Comparison(Opcode::NotEqual, a, b);
  }
  friend Expr operator<(const Expr& a, const Expr& b) { return Comparison(Opcode::Less, a, b); }
  friend Expr operator>(const Expr& a, const Expr& b) { return Comparison(Opcode::Greater, a, b); }
  friend Expr operator<=(const Expr& a, const Expr& b) {
    return Comparison(Opcode::LessOrEqual, a, b);
  }
  friend Expr operator>=(const Expr& a, const Expr& b) {
    return Comparison(Opcode::GreaterOrEqual, a, b);
  }
  friend Expr Like(const Expr& text, const Expr& pattern);

  // The right side is not computed when the left one decides.
  friend Expr operator&&(const Expr& a, const Expr& b) {
    return Logical(Opcode::AndTest, Opcode::And, a, b);
  }
  friend Expr operator||(const Expr& a, const Expr& b) {
    return Logical(Opcode::OrTest, Opcode::Or, a, b);
  }
  friend Expr operator!(const Expr& a) { return a == 0; }

 private:
  struct Node;

  explicit Expr(Node node);
  static Expr Integer(int64_t number);
  static Expr Arithmetic(Opcode opcode, const Expr& a, const Expr& b);
  static Expr Comparison(Opcode opcode, const Expr& a, const Expr& b);
  static Expr Logical(Opcode test, Opcode opcode, const Expr& a, const Expr& b);

  std::shared_ptr<const Node> node_;
};

using Exprs = std::vector<Expr>;

// Literals of the other types.
Expr Number(std::string_view digits);  // "-12.50"
Expr DateValue(std::string_view yyyymmdd);
Expr TimeValue(std::string_view hhmmss);
Expr Int16Value(int16_t number);
Expr DoubleValue(double number);
Expr AnsiText(std::string_view bytes);  // taken as they are

Expr Power(const Expr& a, const Expr& b);
// '?' in the pattern matches any character.
Expr Like(const Expr& text, const Expr& pattern);
// Only the chosen value is computed.
Expr Choose(const Expr& condition, const Expr& ifTrue, const Expr& ifFalse);

// The types of temporaries. A decimal one has as many digits as the program.
inline constexpr ItemDesc kTruthType = Make_Item_Desc(ValueType::Int16);
inline constexpr ItemDesc kAnyText = Make_Item_Desc(ValueType::Text, 1024);
inline constexpr ItemDesc kAnyDecimal = Make_Item_Desc(ValueType::NumericText);

}  // namespace kiv::builder
