// Taking dates and times apart, naming them, and counting with them.
#include "qz/base/clock.h"
#include "qz/base/text.h"
#include "qz/builtins/builtins.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/values/dates.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

// CAPTURA answers these plus the DateStatus or TimeStatus.
constexpr int kDateCaptureFailure = 130;
constexpr int kTimeCaptureFailure = 140;

constexpr RuntimeError kNotADate = RuntimeError::InvalidValueType;
constexpr RuntimeError kNotATime = RuntimeError::InvalidTimeArgument;

struct Characters {
  std::string text;
  StatementResult action;  // of the error that an operand of a binary type raises
};

Characters Read_Characters(Statement& call, RuntimeError ifBinary) {
  const Value operand = call.Item();
  Trace_Details({LogItem::Bracketed(operand.Text())});
  const bool isText = (Field_Type_Class(operand.desc.type) & kClassCharacters) != 0;
  return {std::string(operand.Text()), isText ? kGoOn : Raise_Runtime_Error(ifBinary)};
}

template <int (*part)(std::string_view), RuntimeError ifBinary>
StatementResult Builtin_Part(Statement& call) {
  const auto [text, action] = Read_Characters(call, ifBinary);
  return Stops(action) ? action : call.ReturnShort(part(text));
}

template <auto name>
StatementResult Builtin_Name(Statement& call) {
  const auto [date, action] = Read_Characters(call, kNotADate);
  return Stops(action) ? action : call.ReturnText(name(date));
}

StatementResult Builtin_NOMBRE_ANIO(Statement& call) {
  const auto [date, action] = Read_Characters(call, kNotADate);
  if (Stops(action)) return action;
  if (Date_Year(date) != 0) return call.ReturnText(Year_In_Words(date));
  const StatementResult reported = Raise_Runtime_Error(RuntimeError::InvalidDateArgument);
  return Stops(reported) ? reported : call.ReturnText("");
}

StatementResult Builtin_NUMERO_SEGUNDOS(Statement& call) {
  const auto [time, action] = Read_Characters(call, kNotATime);
  if (Stops(action)) return action;
  return call.ReturnUnsigned(static_cast<uint32_t>(Time_To_Seconds(time).value_or(-1)));
}

StatementResult Builtin_SEGUNDOS_A_HORA(Statement& call) {
  const int32_t seconds = call.Long();
  Trace_Details({LogItem::Integer(seconds)});
  std::string time;
  Time_From_Seconds(time, seconds);
  return call.ReturnText(time, ValueType::Time);
}

StatementResult Builtin_FECHA_SISTEMA(Statement& call) {
  return call.ReturnText(Date_Today(), ValueType::Date);
}

StatementResult Builtin_TICK_SISTEMA(Statement& call) {
  return call.ReturnUnsigned(Elapsed_Micros());
}

StatementResult Builtin_SUMA_MESES_A_FECHA(Statement& call) {
  const auto [date, action] = Read_Characters(call, kNotATime);
  if (Stops(action)) return action;
  const int months = call.Short();
  Trace_Details({LogItem::Integer(months)});
  return call.ReturnText(Date_Add_Months(date, months), ValueType::Date);
}

StatementResult Builtin_DIAS360(Statement& call) {
  const Characters from = Read_Characters(call, kNotATime);
  if (Stops(from.action)) return from.action;
  const Characters to = Read_Characters(call, kNotADate);
  if (Stops(to.action)) return to.action;
  const int method = call.ShortOr(0);
  Trace_Details({LogItem::Bracketed(" KLR "), LogItem::Integer(method)});

  const auto days = (method == 0 ? Days_360 : Days_360_February)(from.text, to.text);
  const StatementResult reported =
      days ? kGoOn : Raise_Runtime_Error(RuntimeError::InvalidDateArgument);
  return Stops(reported) ? reported : call.ReturnLong(days.value_or(0));
}

// The first moment minus the second. Without two valid dates, only the times count.
StatementResult Builtin_Elapsed_Time(Statement& call) {
  const std::string firstDate = call.Text();
  const std::string firstTime = call.Text();
  const std::string secondDate = call.Text();
  const std::string secondTime = call.Text();
  const DurationForm form{call.Short()};

  const int64_t seconds = Days_Between(firstDate, secondDate).value_or(0) * kSecondsPerDay +
                          Time_To_Seconds(firstTime).value_or(0) -
                          Time_To_Seconds(secondTime).value_or(0);
  const std::string span = Format_Duration(seconds, form);
  call.Skip(sizeof kEndOfOperands);
  return call.StoreText(span.empty() ? firstDate : span);
}

// A picture that is neither a date's nor a time's fails as a date that does not match it.
int Capture(std::string_view typed, std::string_view picture, std::string& captured) {
  const char letter = picture.empty() ? '\0' : To_Upper_Ascii(picture.front());
  if (letter == 'H' || letter == 'I' || letter == 'S') {
    const TimeStatus status = Time_From_Text_Picture(typed, picture, captured);
    return status == TimeStatus::Ok ? 0 : kTimeCaptureFailure + static_cast<int>(status);
  }
  const DateStatus status = letter == 'D' || letter == 'M' || letter == 'Y'
                                ? Date_From_Text_Picture(typed, picture, captured)
                                : DateStatus::PictureMismatch;
  return status == DateStatus::Ok ? 0 : kDateCaptureFailure + static_cast<int>(status);
}

StatementResult Builtin_CAPTURA(Statement& call) {
  const std::string typed = call.Text();
  const std::string picture = call.Text();
  const InOut target(call);
  if (target.IsLiteral()) return Raise_Runtime_Error(RuntimeError::UnknownItem);

  std::string captured;
  const int status = Capture(typed, picture, captured);
  Trace_Details({LogItem::Bracketed("VALOR = "), LogItem::Bracketed(typed),
                 LogItem::Bracketed("PICTURE = "), LogItem::Bracketed(picture),
                 LogItem::Bracketed("CAPTURA = "), LogItem::Bracketed(captured),
                 LogItem::Bracketed("RESULTADO = "), LogItem::Integer(status)});
  if (const StatementResult stored = target.StoreText(captured); Stops(stored)) return stored;
  call.Skip(sizeof kEndOfOperands);
  return call.StoreShort(status);
}

}  // namespace

void Install_Date_Builtins() {
  using enum BuiltinFunctionCode;
  Register_Builtins({
      {Hora, "HORA", Builtin_Part<Time_Hours, kNotATime>},
      {Minuto, "MINUTO", Builtin_Part<Time_Minutes, kNotATime>},
      {Segundo, "SEGUNDO", Builtin_Part<Time_Seconds, kNotATime>},
      {NumeroSegundos, "NUMERO_SEGUNDOS", Builtin_NUMERO_SEGUNDOS},
      {FechaSistema, "FECHA_SISTEMA", Builtin_FECHA_SISTEMA},
      {Anio, "ANIO", Builtin_Part<Date_Year, kNotADate>},
      {Mes, "MES", Builtin_Part<Date_Month, kNotADate>},
      {Dia, "DIA", Builtin_Part<Date_Day, kNotADate>},
      {NombreAnio, "NOMBRE_ANIO", Builtin_NOMBRE_ANIO},
      {NombreMes, "NOMBRE_MES", Builtin_Name<Month_Name>},
      {NombreDia, "NOMBRE_DIA", Builtin_Name<Weekday_Name>},
      {TickSistema, "TICK_SISTEMA", Builtin_TICK_SISTEMA},
      {Dias360, "DIAS360", Builtin_DIAS360},
      {SegundosAHora, "SEGUNDOS_A_HORA", Builtin_SEGUNDOS_A_HORA},
      {DiaSemana, "DIA_SEMANA", Builtin_Part<Day_Of_Week, kNotADate>},
      {SumaMesesAFecha, "SUMA_MESES_A_FECHA", Builtin_SUMA_MESES_A_FECHA},
      {TiempoTranscurrido, "", Builtin_Elapsed_Time},
      {Captura, "CAPTURA", Builtin_CAPTURA},
  });
}

}  // namespace kiv
