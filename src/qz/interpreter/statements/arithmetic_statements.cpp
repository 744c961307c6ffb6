// The six arithmetic statements. The types of the operands and of the destination choose the type
// in which they compute.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "qz/base/trace_log.h"
#include "qz/interpreter/arithmetic.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/statement_table.h"
#include "qz/interpreter/statements/core_statements.h"
#include "qz/values/conversion.h"
#include "qz/values/dates.h"
#include "qz/values/fitting.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

constexpr const char* kScratchOwner = "arithmetic";
constexpr int kExtraWorkingDecimals = 2;
constexpr size_t kCommonResultLength = 48;
constexpr ItemDesc kInt32 = Make_Item_Desc(ValueType::Int32);

struct Operation {
  Opcode opcode;
  const ValueView& a;
  const ValueView& b;

  bool Has(ValueType type) const { return a.desc.type == type || b.desc.type == type; }
  bool HasTwo(ValueType type) const { return a.desc.type == type && b.desc.type == type; }
};

// What a result is written into, as the destination holds it.
struct Result {
  const ItemDesc& desc;
  std::span<char> bytes;
  RuntimeError warning = RuntimeError::None;  // raised once the cut value is stored

  void NoteConversion(RuntimeError error) {
    if (error == RuntimeError::NumberTruncated) {
      warning = error;
    } else if (Failed(error)) {
      Require(error == RuntimeError::ArithmeticOverflow ? error : RuntimeError::IncomparableTypes);
    }
  }
};

// A binary number of the working type.
class BinaryOperand {
 public:
  BinaryOperand(const ValueView& value, ValueType type) : view_(value.bytes) {
    if (value.desc.type == type) return;
    const ItemDesc desc = Make_Item_Desc(type);
    if (Failed(Convert_Value(converted_, value.bytes, desc, value.desc)))
      Require(RuntimeError::IncomparableTypes);
    view_ = {converted_.data(), desc.length};
  }
  // The same for an integer, which converts to any other without fail.
  BinaryOperand(const IntegerOperand& integer, ValueType type) : view_(integer.bytes) {
    if (integer.type == type) return;
    const uint32_t length = Type_Size(type);
    Store_Integer(std::span(converted_).first(length), Load_Integer(integer.bytes, integer.type),
                  type);
    view_ = {converted_.data(), length};
  }
  BinaryOperand(const BinaryOperand&) = delete;
  BinaryOperand& operator=(const BinaryOperand&) = delete;

  std::string_view Bytes() const { return view_; }

 private:
  std::array<char, sizeof(double)> converted_{};
  std::string_view view_;
};

// Seconds of a time, the day number of a date, or any other value as a whole number.
int32_t Calendar_Units(const ValueView& value, ValueType calendarType) {
  if (value.desc.type != calendarType) {
    return static_cast<int32_t>(
        Load_Integer(BinaryOperand(value, kInt32.type).Bytes(), kInt32.type));
  }
  const bool isTime = calendarType == ValueType::Time;
  const std::optional<int32_t> units =
      isTime ? Time_To_Seconds(value.Text()) : Date_To_Day_Number(value.Text());
  if (!units)
    Require(isTime ? RuntimeError::TimeArithmeticFailed : RuntimeError::DateArithmeticFailed);
  return *units;
}

std::string_view Bytes_Of(const int32_t& number) {
  return {reinterpret_cast<const char*>(&number), sizeof number};
}

// A date or a time, moved by a number.
void Compute_In_Calendar_Units(const Operation& operation, Result& result) {
  const ValueType type = result.desc.type;
  const int32_t a = Calendar_Units(operation.a, type);
  const int32_t b = Calendar_Units(operation.b, type);
  std::array<char, sizeof(int32_t)> units{};
  Require(Compute_Typed_Values(operation.opcode, Bytes_Of(a), Bytes_Of(b), units, kInt32));

  std::string text;
  if (type == ValueType::Time) {
    if (Time_From_Seconds(text, Load<int32_t>(units.data())) != TimeStatus::Ok)
      Require(RuntimeError::InvalidTimeArgument);
  } else if (Date_From_Day_Number(text, Load<int32_t>(units.data())) != DateStatus::Ok) {
    Require(RuntimeError::InvalidDateArgument);
  }
  Copy_Fitted(result.bytes, text);
}

void Compute_Two_Times(const Operation& operation, Result& result) {
  const bool adds = operation.opcode == Opcode::Add;
  if (!adds && operation.opcode != Opcode::Subtract) Require(RuntimeError::InvalidTimeOperator);
  std::string time;
  const bool done =
      adds ? Time_Add(operation.a.Text(), operation.b.Text(), time)
           : Time_Difference(operation.a.Text(), operation.b.Text(), time) != TimeOrder::Invalid;
  if (!done) Require(RuntimeError::TimeArithmeticFailed);
  Copy_Fitted(result.bytes, time);
}

void Compute_Two_Dates(const Operation& operation, Result& result) {
  if (operation.opcode != Opcode::Subtract || result.desc.type == ValueType::Date) {
    Require(RuntimeError::InvalidDateOperator);
  }
  const std::optional<int32_t> days = Days_Between(operation.a.Text(), operation.b.Text());
  if (!days) Require(RuntimeError::DateArithmeticFailed);
  result.NoteConversion(Convert_Value(result.bytes, Bytes_Of(*days), result.desc, kInt32));
}

int Working_Decimals(Opcode opcode, const ItemDesc& destination) {
  const bool divides = opcode == Opcode::Divide || opcode == Opcode::Remainder;
  if (divides || destination.type != ValueType::NumericText) return Decimal_Max_Decimals();
  return std::min(destination.decimals + kExtraWorkingDecimals, Decimal_Max_Decimals());
}

void Read_Decimal(const ValueView& value, Decimal& number) {
  if (Decimal_From_Value(value.bytes, value.desc, number) == DecimalParse::Ok) return;
  Require(value.desc.type == ValueType::NumericText ? RuntimeError::DecimalOperandInvalid
                                                    : RuntimeError::IncomparableTypes);
}

void Compute_In_Decimals(const Operation& operation, Result& result) {
  Decimal a;
  Decimal b;
  Read_Decimal(operation.a, a);
  Read_Decimal(operation.b, b);
  Require(Decimal_Operation(operation.opcode, a, b));
  result.NoteConversion(Decimal_To_Value(
      result.bytes, a, Working_Decimals(operation.opcode, result.desc), result.desc));
}

// Floating values pass through text whenever they are stored, which keeps ten digits.
void Round_As_Stored(Result& result) {
  const std::string computed(result.bytes.begin(), result.bytes.end());
  result.NoteConversion(Convert_Value(result.bytes, computed, result.desc, result.desc));
}

void Compute_In_Destination_Type(const Operation& operation, Result& result) {
  const ValueType type = result.desc.type;
  if (type == ValueType::Date) Require(RuntimeError::InvalidDateOperator);
  if (type == ValueType::Time) Require(RuntimeError::InvalidTimeOperator);
  const BinaryOperand a(operation.a, type);
  const BinaryOperand b(operation.b, type);
  const RuntimeError error =
      Compute_Typed_Values(operation.opcode, a.Bytes(), b.Bytes(), result.bytes, result.desc);
  Require(error == RuntimeError::ArithmeticOverflow ? RuntimeError::None : error);
  result.warning = error;
  if (Is_Floating_Type(type)) Round_As_Stored(result);
}

void Compute_Numbers(const Operation& operation, Result& result) {
  if (result.desc.type == ValueType::NumericText || operation.Has(ValueType::NumericText)) {
    Compute_In_Decimals(operation, result);
  } else {
    Compute_In_Destination_Type(operation, result);
  }
}

void Compute_With_Dates_Or_Times(const Operation& operation, Result& result) {
  const ValueType type = result.desc.type;
  if (type == ValueType::Time && operation.HasTwo(type))
    return Compute_Two_Times(operation, result);
  if (operation.HasTwo(ValueType::Date) && Has_Numeric_Class(type))
    return Compute_Two_Dates(operation, result);
  if (Is_Date_Or_Time(type) && operation.Has(type))
    return Compute_In_Calendar_Units(operation, result);

  // In any other mixture a date or a time counts as the number that its digits spell.
  for (const ValueType involved : {operation.a.desc.type, operation.b.desc.type, type}) {
    if (!Is_Numeric_Type(involved) && !Is_Date_Or_Time(involved))
      Require(RuntimeError::IncomparableTypes);
  }
  Compute_Numbers(operation, result);
}

void Compute(const Operation& operation, Result& result) {
  if (Is_Numeric_Type(operation.a.desc.type) && Is_Numeric_Type(operation.b.desc.type) &&
      Is_Numeric_Type(result.desc.type)) [[likely]] {
    Compute_Numbers(operation, result);
  } else {
    Compute_With_Dates_Or_Times(operation, result);
  }
}

void Trace_Operation(const Operation& operation, const Result& result) {
  // Every other opcode is the character of its operator.
  const char symbol =
      operation.opcode == Opcode::Remainder ? '%' : static_cast<char>(operation.opcode);
  Log_Append(
      {LogItem::Raw(Display_Text(operation.a)), LogItem::Bracketed({&symbol, 1}),
       LogItem::Raw(Display_Text(operation.b)), LogItem::Bracketed("="),
       LogItem::Raw(Display_Text({{result.bytes.data(), result.bytes.size()}, result.desc}))});
}

// A failure leaves the destination alone, so the result is made beside it and then handed to
// `store`.
template <typename Store>
StatementResult Compute_And_Store(const Operation& operation, const ItemDesc& desc,
                                  ScratchScope& scope, Store store) {
  std::array<char, kCommonResultLength> room{};
  const std::span<char> buffer =
      desc.length <= room.size() ? std::span<char>(room) : Take_Scratch(scope, desc.length);
  Result result{desc, buffer.first(desc.length)};
  Compute(operation, result);
  if (Log_Wants(LogDetailFlags::Details)) Trace_Operation(operation, result);

  // Only a program that lets a byte's overflow pass gets the cut byte.
  StatementResult action = kGoOn;
  if (Failed(result.warning)) [[unlikely]] {
    action = Raise_Runtime_Error(result.warning);
    if (result.warning == RuntimeError::ArithmeticOverflow && action == ErrorAction::Error)
      return action;
  }
  store(result.bytes);
  return action;
}

// Each element of a whole array gets the result. A single item takes it as it is.
void Store_Shaped(const Operand& target, std::span<const char> element) {
  std::string repeated;
  std::string_view bytes(element.data(), element.size());
  if (!element.empty() && bytes.size() < target.length) {
    repeated.assign(bytes);
    while (repeated.size() < target.length) repeated.append(bytes);
    bytes = repeated;
  }
  Require(Assign_Operand(target, {bytes, target.desc, OperandKind::Array}));
}

// Integers of literals and plain variables into a plain integer variable: what most loops and
// counters do. Anything else, a failure or a trace leaves the cursor where it was, for the full
// way, which gives the same result.
bool Computed_Integers(Statement& statement) {
  const size_t start = statement.Position();
  const IntegerOperand a = Take_Integer_Operand(statement);
  const IntegerOperand b = a ? Take_Integer_Operand(statement) : IntegerOperand();
  const PlainVariable variable = b ? Take_Plain_Variable(statement) : PlainVariable();
  if (variable && Is_Binary_Integer(variable.desc->type) &&
      variable.desc->length <= kCommonResultLength) {
    const ItemDesc& desc = *variable.desc;
    const BinaryOperand left(a, desc.type);
    const BinaryOperand right(b, desc.type);
    std::array<char, kCommonResultLength> room{};
    const std::span<char> result = std::span(room).first(desc.length);
    if (!Failed(Compute_Typed_Values(statement.Op(), left.Bytes(), right.Bytes(), result, desc))) {
      std::memcpy(variable.bytes, result.data(), result.size());
      return true;
    }
  }
  statement.Seek(start);
  return false;
}

// Literals, plain variables and single fields into a plain variable or a single field: what sums
// of amounts do. Nothing runs between reading the operands and computing, so they are read where
// they stand; the computing, its errors and the store are those of the full way, and a single
// item takes the result as it is. Any other shape leaves the cursor where it was.
std::optional<StatementResult> Computed_In_Place(Statement& statement) {
  const size_t start = statement.Position();
  ValueView a;
  ValueView b;
  if (Borrow_Plain_Operand(statement, a) && Borrow_Plain_Operand(statement, b)) {
    PlainVariable destination = Take_Plain_Variable(statement);
    if (!destination) destination = Take_Plain_Field(statement);
    if (destination) {
      ScratchScope scope(kScratchOwner);
      const Operation operation{statement.Op(), a, b};
      return Compute_And_Store(operation, *destination.desc, scope,
                               [&](std::span<const char> result) {
                                 std::memcpy(destination.bytes, result.data(), result.size());
                               });
    }
  }
  statement.Seek(start);
  return std::nullopt;
}

StatementResult Statement_Arithmetic(Statement& statement) {
  if (!Log_Is_On()) {
    if (Computed_Integers(statement)) return kGoOn;
    if (const std::optional<StatementResult> result = Computed_In_Place(statement)) return *result;
  }
  ScratchScope scope(kScratchOwner);
  const ValueView a = statement.Borrow(scope);
  const ValueView b = statement.Borrow(scope);
  const Operation operation{statement.Op(), a, b};

  if (const PlainVariable variable = Take_Plain_Variable(statement)) {
    return Compute_And_Store(operation, *variable.desc, scope, [&](std::span<const char> result) {
      std::memcpy(variable.bytes, result.data(), result.size());
    });
  }
  Operand target;
  Require(Decode_Operand(statement, Allow::Anything, target));
  if (target.isLiteral) Require(RuntimeError::NoDataItem);
  return Compute_And_Store(operation, target.desc, scope,
                           [&](std::span<const char> result) { Store_Shaped(target, result); });
}

}  // namespace

void Install_Arithmetic_Statements() {
  for (const Opcode opcode : {Opcode::Multiply, Opcode::Add, Opcode::Subtract, Opcode::Divide,
                              Opcode::Power, Opcode::Remainder}) {
    Register_Statements({{opcode, "OPERACION ARITMETICA", Statement_Arithmetic}});
  }
}

}  // namespace kiv
