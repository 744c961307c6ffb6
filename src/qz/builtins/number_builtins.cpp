// Formatting and rounding numbers, random numbers, and calls of the financial library.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/code_page.h"
#include "qz/base/start_configuration.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/financial_library.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/program.h"
#include "qz/values/conversion.h"
#include "qz/values/edit_picture.h"
#include "qz/values/number_text.h"

namespace kiv {
namespace {

constexpr std::string_view kFinancialLibrary = "finlib.dll";
constexpr size_t kMaxExportValues = 19;
// An export may read past the values that it was given, and must find zeros there.
constexpr size_t kExportArraySize = 64;
constexpr int kMaxRoundedDecimals = 36;

// Drops at most `most` final zeros of a fraction, all of them when it is negative, and then a point
// that is left last.
void Trim_Decimal_Zeros(std::string& text, int32_t most) {
  if (text.find('.') == std::string::npos) return;
  for (int32_t dropped = 0; dropped != most && text.ends_with('0'); ++dropped) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
}

StatementResult Builtin_FORMATEAR(Statement& call) {
  std::string value = call.Display();
  std::string text = call.Display();
  const bool isScaled = call.HasOperand();
  const int scale = call.ShortOr(0);
  const int rounding = call.ShortOr(0);
  const std::optional<int32_t> zeros =
      call.HasOperand() ? std::optional(call.Long()) : std::nullopt;
  Trace_Details({LogItem::Bracketed(value), LogItem::Bracketed("escala:"), LogItem::Integer(scale),
                 LogItem::Bracketed("redondeo:"), LogItem::Integer(rounding)});

  if (isScaled) value = Shift_Decimal_Point(value, scale, rounding != 0);
  const std::string picture = text;
  const StatementResult reported = Raise_Runtime_Error(Format_With_Picture(value, picture, text));
  if (Stops(reported)) return reported;
  if (zeros) {
    Trace_Details({LogItem::Bracketed(" = "), LogItem::Bracketed(text),
                   LogItem::Bracketed("decSinCero:"), LogItem::Integer(*zeros)});
    Trim_Decimal_Zeros(text, *zeros);
  }
  return call.ReturnText(text);
}

// Reporting an error can run program code, which must not find rounding switched on.
template <typename Conversion>
StatementResult Convert_Reporting(bool rounds, Conversion convert) {
  Set_Rounding(rounds);
  const RuntimeError error = convert();
  Set_Rounding(false);
  return Raise_Runtime_Error(error);
}

Operand Destination_At(Statement call) {
  Operand destination;
  Require(Decode_Operand(call, Allow::Anything, destination));
  return destination;
}

// REDONDEAR and TRUNCAR.
template <bool rounds>
StatementResult Builtin_REDONDEAR(Statement& call) {
  const int decimals = std::clamp<int>(call.Short(), 0, kMaxRoundedDecimals);
  const Value value = call.Item();
  call.Skip(sizeof kEndOfOperands);
  const ItemDesc declared = Destination_At(call).desc;
  const bool isDecimal = declared.type == ValueType::NumericText;
  const ItemDesc shape =
      Make_Decimal_Desc(isDecimal ? declared.digits : Program_Header().integerDigits, decimals);

  Value result{std::string(shape.length, '\0'), shape};
  const StatementResult converted = Convert_Reporting(
      rounds, [&] { return Convert_Value(result.bytes, value.bytes, shape, value.desc); });
  if (Stops(converted)) return converted;
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Integer(decimals), LogItem::Bracketed(Display_Text(value.View())),
                LogItem::Bracketed(" = "), LogItem::Bracketed(result.Text())});
  }
  const Operand destination = Destination_At(call);
  return Convert_Reporting(rounds, [&] { return Assign_Operand(destination, result.View()); });
}

StatementResult Builtin_FUNCION(Statement& call) {
  const std::string name = call.Display();
  Trace_Details({LogItem::Bracketed(name)});
  std::array<double, kExportArraySize> values{};
  size_t count = 0;
  do {
    const std::string number = call.Display();
    if (count == kMaxExportValues)
      return Raise_Runtime_Error(RuntimeError::TooManyFunctionArguments);
    Trace_Details({LogItem::Bracketed(number)});
    values[count++] = Text_To_Double(number);
  } while (call.HasOperand());

  Require(Call_Library_Function(System_Path_File(kFinancialLibrary), name,
                                static_cast<uint16_t>(count * sizeof(double)), values.data()));
  if (!std::isfinite(values[0])) return Raise_Runtime_Error(RuntimeError::NotANumber);

  // One decimal more than the program keeps: the last is rounded here, and cut by the store.
  const ProgramHeader& header = Program_Header();
  const int decimals = header.decimalDigits + 1;
  const std::string printed = fmt::format("{:.{}f}", values[0], decimals);
  return call.Return(Text_Like(printed, Make_Decimal_Desc(header.integerDigits + 1, decimals)));
}

StatementResult Builtin_NUMERO_ALEATORIO(Statement& call) {
  const int highest = call.Short();
  const auto number = static_cast<uint32_t>(Random_Below(highest));
  if (Log_Wants(LogDetailFlags::Details)) {
    Log_Append({LogItem::Integer(highest), LogItem::Bracketed(" Número Aleatorio = "_ansi),
                LogItem::Integer(number)});
  }
  call.Skip(sizeof kEndOfOperands);
  return call.StoreUnsigned(number);
}

}  // namespace

void Install_Number_Builtins() {
  On_Shutdown(ShutdownStep::AfterClosingPhases, Release_Financial_Library);

  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Formatear, "FORMATEAR", Builtin_FORMATEAR},
      {Redondear, "REDONDEAR", Builtin_REDONDEAR<true>},
      {Truncar, "TRUNCAR", Builtin_REDONDEAR<false>},
      {Funcion, "FUNCION", Builtin_FUNCION},
      {NumeroAleatorio, "NUMERO_ALEATORIO", Builtin_NUMERO_ALEATORIO},
  });
}

}  // namespace kiv
