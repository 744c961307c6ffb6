/*
 * Computes one arithmetic operation on two values of the same type. Compute_Typed_Values picks the
 * path by that type: integers in 64 bits, floating types in double, and numeric text in Decimal.
 * Each path loads both operands before it stores anything, which is why the output may be one of
 * the inputs. Division and remainder by zero are caught before the calculation on every path. In
 * the operation switches, `default` stands for the power, so callers must pass one of the six
 * arithmetic opcodes.
 */
#include "qz/interpreter/arithmetic.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/bytes.h"
#include "qz/values/conversion.h"

namespace kiv {
namespace {

// Goes through a stored value of type Double, so the usual conversion of decimals to fields does
// the work.
double To_Double(const Decimal& number) {
  std::array<char, sizeof(double)> value{};
  Decimal_To_Value(value, number, Decimal_Max_Decimals(), Make_Item_Desc(ValueType::Double));
  return Load<double>(value.data());
}

bool Decimal_Power(const Decimal& exponent, Decimal& base) {
  // The power is worked out in double, so the result has no more than the precision of a double,
  // however many decimals the text below shows.
  const double power = std::pow(To_Double(base), To_Double(exponent));
  // A negative base with a fractional exponent gives NaN, and a huge result infinity. Neither has
  // a decimal form, and Decimal_Operation reports both as ArithmeticOverflow.
  if (!std::isfinite(power)) return false;
  return Decimal_From_Text(fmt::format("{:.{}f}", power, Decimal_Max_Decimals()), base) ==
         DecimalParse::Ok;
}

bool Divides(Opcode operation) {
  return operation == Opcode::Divide || operation == Opcode::Remainder;
}

// In unsigned arithmetic, where wrapping is defined.
uint64_t Wrapping_Power(int64_t base, int64_t exponent) {
  // A negative exponent gives a fraction, which is cut to 0. Only 1 and -1 keep a whole result,
  // and for them the exponent's sign makes no difference.
  if (exponent < 0 && base != 1 && base != -1) return 0;
  uint64_t power = 1;
  auto square = static_cast<uint64_t>(base);
  // Squares the base once for each binary digit of the exponent. For 3 to the 5th, the power
  // becomes 3, the square goes to 9 and then 81, and the last digit gives 3 * 81 = 243.
  for (int64_t rest = std::abs(exponent); rest > 0; rest /= 2) {
    if (rest % 2 == 1) power *= square;
    square *= square;
  }
  return power;
}

// The operands have 32 bits at most, so only a product can leave 64 bits.
int64_t Integer_Operation(Opcode operation, int64_t a, int64_t b) {
  switch (operation) {
    case Opcode::Add: return a + b;
    case Opcode::Subtract: return a - b;
    case Opcode::Multiply:
      return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    // Rounds towards zero, so -7 / 2 is -3 and the remainder below is -1. The divisor must not be
    // zero, which Compute_Integers makes sure of.
    case Opcode::Divide: return a / b;
    case Opcode::Remainder: return a % b;
    default: return static_cast<int64_t>(Wrapping_Power(a, b));
  }
}

double Floating_Operation(Opcode operation, double a, double b) {
  switch (operation) {
    case Opcode::Add: return a + b;
    case Opcode::Subtract: return a - b;
    case Opcode::Multiply: return a * b;
    case Opcode::Divide: return a / b;
    case Opcode::Remainder: return std::fmod(a, b);
    default: return std::pow(a, b);
  }
}

// Bytes are signed in arithmetic, and only there.
int64_t Integer_Operand(std::string_view value, ValueType type) {
  const int64_t number = Load_Integer(value, type);
  // A stored byte of 200 takes part as -56.
  return type == ValueType::Byte ? static_cast<int8_t>(number) : number;
}

bool Overflows_Byte(Opcode operation, int64_t a, int64_t b) {
  const double exact =
      std::trunc(Floating_Operation(operation, static_cast<double>(a), static_cast<double>(b)));
  return exact < std::numeric_limits<int8_t>::min() || exact > std::numeric_limits<int8_t>::max();
}

RuntimeError Compute_Integers(Opcode operation, int64_t a, int64_t b, std::span<char> out,
                              ValueType type) {
  if (Divides(operation) && b == 0) return RuntimeError::DivisionByZero;
  // Stored before the overflow is tested, so the cut byte is there even when an error is answered.
  // The operands came by value, so overwriting them in `out` does not affect the test.
  Store_Integer(out, Integer_Operation(operation, a, b), type);
  const bool overflow = type == ValueType::Byte && Overflows_Byte(operation, a, b);
  return overflow ? RuntimeError::ArithmeticOverflow : RuntimeError::None;
}

RuntimeError Compute_Floats(Opcode operation, double a, double b, std::span<char> out,
                            ValueType type) {
  // Without this test the division would store an infinity or NaN; other results that are not
  // finite are stored as they come.
  if (Divides(operation) && b == 0) return RuntimeError::DivisionByZero;
  Store_Floating(out, Floating_Operation(operation, a, b), type);
  return RuntimeError::None;
}

RuntimeError Compute_Decimals(Opcode operation, std::string_view a, std::string_view b,
                              std::span<char> out, const ItemDesc& desc) {
  Decimal left;
  Decimal right;
  if (Decimal_From_Value(a, desc, left) != DecimalParse::Ok ||
      Decimal_From_Value(b, desc, right) != DecimalParse::Ok) {
    return RuntimeError::DecimalOperandInvalid;
  }
  // The result replaces `left`, and `out` is touched only in the last step, so an operand or
  // operation that fails leaves it unchanged.
  if (const RuntimeError error = Decimal_Operation(operation, left, right); Failed(error))
    return error;
  return Decimal_To_Value(out, left, desc.decimals, desc);
}

// The decimal functions take the second operand first and leave the result in the other, so `a` is
// the minuend, the dividend or the base.
bool Apply(Opcode operation, Decimal& a, const Decimal& b) {
  switch (operation) {
    case Opcode::Add: return Decimal_Add(b, a);
    case Opcode::Subtract: return Decimal_Subtract(b, a);
    case Opcode::Multiply: return Decimal_Multiply(b, a);
    case Opcode::Divide: return Decimal_Divide(b, a);
    case Opcode::Remainder: return Decimal_Remainder(b, a);
    default: return Decimal_Power(b, a);
  }
}

}  // namespace

RuntimeError Decimal_Operation(Opcode operation, Decimal& a, const Decimal& b) {
  if (Divides(operation) && !Decimal_Is_Nonzero(b)) return RuntimeError::DivisionByZero;
  return Apply(operation, a, b) ? RuntimeError::None : RuntimeError::ArithmeticOverflow;
}

RuntimeError Compute_Typed_Values(Opcode operation, std::string_view a, std::string_view b,
                                  std::span<char> out, const ItemDesc& desc) {
  const ValueType type = desc.type;
  // Integers are handled before the switch, which then lists only the other types. Dates and times
  // have an error each, and the remaining types share one.
  if (Is_Binary_Integer(type)) {
    return Compute_Integers(operation, Integer_Operand(a, type), Integer_Operand(b, type), out,
                            type);
  }
  switch (type) {
    case ValueType::Float:
    case ValueType::Double:
      return Compute_Floats(operation, Load_Floating(a, type), Load_Floating(b, type), out, type);
    case ValueType::NumericText: return Compute_Decimals(operation, a, b, out, desc);
    case ValueType::Date: return RuntimeError::InvalidDateOperator;
    case ValueType::Time: return RuntimeError::InvalidTimeOperator;
    default: return RuntimeError::IncomparableTypes;
  }
}

}  // namespace kiv
