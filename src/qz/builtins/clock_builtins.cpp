// Reading the clock, and moving dates and times between local time, DS time and UTC.
#include <optional>

#include "qz/base/clock.h"
#include "qz/base/text.h"
#include "qz/base/time_offsets.h"
#include "qz/builtins/builtins.h"
#include "qz/builtins/calendar_time.h"
#include "qz/interpreter/builtin_call.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/settings.h"
#include "qz/values/times.h"

namespace kiv {
namespace {

using enum TimeScale;

// Programs get these as the result of a clock reading or of a conversion in place, so the values
// must stay.
constexpr unsigned kDone = 0;
constexpr unsigned kNotDone = 1;

// What the program clock shows, which can differ from the machine's own clock.
CalendarTime Now() { return CalendarTime::LocalAt(Clock_Time_Seconds()); }

bool Is_Blank(std::string_view time) { return Trim(time).empty(); }

// --- The clock

// A way to show the part of a second.
struct Fraction {
  std::string_view label;
  // 1000 shows milliseconds, 100 tenths of a millisecond and 1 microseconds.
  uint32_t microsPerUnit;
};

// The call names its targets in a fixed order: the date, the time, and then one number for each
// fraction.
StatementResult Read_Clock_Into(Statement& call, std::initializer_list<Fraction> fractions) {
  const InOut date(call);
  const InOut time(call);
  std::vector<InOut> numbers;
  while (numbers.size() < fractions.size()) numbers.emplace_back(call);

  // One reading serves all the targets, so the date, the time and the fractions belong to the same
  // moment.
  const ClockMicros clock = Clock_Time_Micros();
  const CalendarTime now = CalendarTime::LocalAt(clock.seconds);
  Trace_Details({LogItem::Bracketed("Fecha:"), LogItem::Bracketed(now.Date()),
                 LogItem::Bracketed("Hora:"), LogItem::Bracketed(now.Time())});
  StatementResult stored = date.StoreText(now.Date(), ValueType::Date);
  // The first store that stops the call prevents the later ones. What was stored before it stays.
  if (!Stops(stored)) stored = time.StoreText(now.Time(), ValueType::Time);
  for (size_t i = 0; i < numbers.size() && !Stops(stored); ++i) {
    const Fraction& fraction = std::data(fractions)[i];
    // Each number holds the whole part of the second in its own unit, not what the number before
    // it left over: 123456 microseconds give 123 milliseconds, and also 123456 microseconds.
    const uint32_t units = clock.micros / fraction.microsPerUnit;
    Trace_Details({LogItem::Bracketed(fraction.label), LogItem::Integer(units)});
    stored = numbers[i].StoreUnsigned(units);
  }
  if (Stops(stored)) return stored;
  Trace_Details({LogItem::Bracketed("Resul:")});
  return call.ReturnWord(kDone);
}

StatementResult Builtin_FECHA_HORA_MILISEG_SISTEMA(Statement& call) {
  return Read_Clock_Into(call, {{"milliseg:", 1000}});
}

StatementResult Builtin_FECHA_HORA_MILI_MICRO_SISTEMA(Statement& call) {
  return Read_Clock_Into(call, {{"miliseg:", 1000}, {"Microseg:", 1}});
}

StatementResult Builtin_FECHA_HORA_DIEZMSEG_SISTEMA(Statement& call) {
  return Read_Clock_Into(call, {{"Diezmseg:", 100}});
}

// With an operand: what the program clock will show when the machine's clock shows that time. An
// hour that has passed today is tomorrow's, and reads 24 to 47.
StatementResult Builtin_HORA_SISTEMA(Statement& call) {
  if (!call.HasOperand()) return call.ReturnText(Now().Time(), ValueType::Time);
  const std::string reference = call.Text();
  Trace_Details({LogItem::Bracketed(reference)});

  const int64_t clock = Clock_Time_Seconds();
  const int64_t machine = std::chrono::floor<std::chrono::seconds>(Get_System_Clock()).count();
  // The time is placed on the machine's present date. FromFields does not check it, so fields that
  // are too great carry over.
  const auto wanted = CalendarTime::FromFields(CalendarTime::LocalAt(machine).Date(), reference);
  const CalendarTime now = CalendarTime::LocalAt(clock);
  // The distance between the clocks is added. With the machine at 10:00:00 and the program clock
  // at 12:00:00, 11:00:00 becomes 13:00:00. When FromFields gives none, the present time is used.
  std::string time = (wanted ? *wanted + (clock - machine) : now).Time();
  // Only the hours are compared. With the same clocks, 07:30:00 becomes 09:30:00, whose hour is
  // before 12, so the answer is 33:30:00. A time that passed within the present hour gets no extra
  // day.
  if (Time_Hours(time) < Time_Hours(now.Time())) {
    Time_Set(time, Time_Hours(time) + kHoursPerDay, Time_Minutes(time), Time_Seconds(time));
  }
  return call.ReturnText(time, ValueType::Time);
}

// --- Conversions that give a result

// `kind` is Time or Date. A blank time is the present one.
template <TimeScale from, TimeScale to, ValueType kind>
StatementResult Builtin_HORA_DS_A_EQUIPO(Statement& call) {
  const std::string time = call.TextOr("");
  const std::string date = call.TextOr("");
  Trace_Details({LogItem::Bracketed("Hora:"), LogItem::Bracketed(time),
                 LogItem::Bracketed("Fecha:"), LogItem::Bracketed(date)});
  // The present time fills in for a blank one, so that the date is still checked and a result of
  // kind Date has a time of day to shift.
  std::optional<CalendarTime> given =
      CalendarTime::FromTexts(date, Is_Blank(time) ? Now().Time() : time);
  if (!given) return Raise_Runtime_Error(RuntimeError::InvalidDateArgument);

  constexpr bool kGivesTime = kind == ValueType::Time;
  // For a time result without a given time, the present moment replaces the given date as well.
  // That date must still have been valid to get here.
  if (kGivesTime && Is_Blank(time)) given = Now();
  const CalendarTime shifted = given->Shifted(from, to);
  Trace_Details({LogItem::Bracketed(kGivesTime ? "Hora Result:" : "Fecha Result:")});
  return call.ReturnText(kGivesTime ? shifted.Time() : shifted.Date(), kind);
}

// --- Conversions in place

// A time operand and, when there is one, the date operand after it.
class MomentOperands {
 public:
  // The members are built in the order of their declaration, which is the order of the operands:
  // time_ must come before date_.
  explicit MomentOperands(Statement& call) : time_(call) {
    if (call.HasOperand()) date_.emplace(call);
    Trace_Details({LogItem::Bracketed("Hora:"), LogItem::Bracketed(Time()),
                   LogItem::Bracketed("Fecha:"),
                   LogItem::Bracketed(date_ ? Date() : "Not defined")});
  }

  std::string_view Time() const { return time_.Text(); }
  // Without a date operand this is empty, which CalendarTime takes as today.
  std::string_view Date() const { return date_ ? date_->Text() : ""; }

  // Ends the call: stores the new moment, if there is one, and answers whether there was.
  StatementResult Finish(Statement& call, const std::optional<CalendarTime>& moment) const {
    // Without a moment the operands keep their values, and the program gets kNotDone.
    if (moment) {
      Trace_Details({LogItem::Bracketed("Hora Result:"), LogItem::Bracketed(moment->Time()),
                     LogItem::Bracketed("Fecha Result:"), LogItem::Bracketed(moment->Date())});
      StatementResult stored = time_.StoreText(moment->Time(), ValueType::Time);
      // A call without a date operand gets the new time alone, even when the shift crossed
      // midnight.
      if (date_ && !Stops(stored)) stored = date_->StoreText(moment->Date(), ValueType::Date);
      if (Stops(stored)) return stored;
    }
    Trace_Details({LogItem::Bracketed("Resul:")});
    return call.ReturnWord(moment ? kDone : kNotDone);
  }

 private:
  InOut time_;
  std::optional<InOut> date_;
};

StatementResult Builtin_TIEMPO_DS_A_LOCAL(Statement& call) {
  const MomentOperands operands(call);
  // The fields are not checked here: hour 25 becomes hour 1 of the next day. A moment before 1970
  // gives none, and so the answer kNotDone.
  std::optional<CalendarTime> moment = CalendarTime::FromFields(operands.Date(), operands.Time());
  if (moment) moment = moment->Shifted(Ds, Local);
  return operands.Finish(call, moment);
}

// Operands that are not valid are reported only when `reports` is set.
StatementResult Shift_In_Place(Statement& call, TimeScale from, TimeScale to, bool reports) {
  const MomentOperands operands(call);
  // With both blank there is nothing to convert. That counts as done and leaves the operands
  // blank. A missing date operand counts as a blank one.
  if (Is_Blank(operands.Time()) && Is_Blank_Date(operands.Date())) return call.ReturnWord(kDone);
  const auto given = CalendarTime::FromTexts(operands.Date(), operands.Time());
  // A date with a blank time is refused even if the texts could be read, because nothing here
  // fills in the present time.
  if (given && !Is_Blank(operands.Time())) return operands.Finish(call, given->Shifted(from, to));
  // The status of the raise is not returned. With or without a report, the call goes on to answer
  // kNotDone.
  if (reports) Raise_Runtime_Error(RuntimeError::InvalidDateArgument);
  return operands.Finish(call, std::nullopt);
}

// Between local time and DS time.
template <TimeScale from, TimeScale to>
StatementResult Builtin_TIEMPO_EQUIPO_A_DS(Statement& call) {
  return Shift_In_Place(call, from, to, true);
}

// Between UTC and DS time.
template <TimeScale from, TimeScale to>
StatementResult Builtin_TIEMPO_UTC_A_DS(Statement& call) {
  return Shift_In_Place(call, from, to, false);
}

// HHMMSS behind an optional sign.
std::optional<int32_t> Signed_Seconds(std::string_view difference) {
  const bool isNegative = difference.starts_with('-');
  if (isNegative || difference.starts_with('+')) difference.remove_prefix(1);
  const std::optional<int32_t> seconds = Time_To_Seconds(difference);
  // "-013000" gives -5400. A text that cannot be read stays none and is never negated.
  return seconds && isNegative ? -*seconds : seconds;
}

StatementResult Builtin_TIEMPO_AJUSTADO(Statement& call) {
  // The difference is the first operand, so it must be read before the time and the date.
  const std::string difference = call.Display();
  const MomentOperands operands(call);
  Trace_Details({LogItem::Bracketed("Hora diff:"), LogItem::Bracketed(difference)});
  const std::optional<int32_t> seconds = Signed_Seconds(difference);
  const auto given = CalendarTime::FromTexts(operands.Date(), operands.Time());
  // Either text being invalid leaves both operands unchanged.
  if (!given || !seconds) return operands.Finish(call, std::nullopt);
  // The sum carries into the date: 23:30:00 with a difference of "010000" gives 00:30:00 on the
  // next day.
  return operands.Finish(call, *given + *seconds);
}

// --- Formatting

std::optional<TimeScale> Scale_Named(char letter) {
  // The letters count only in upper case.
  switch (letter) {
    case 'E': return Local;
    case 'D': return Ds;
    case 'U': return Utc;
    default: return std::nullopt;
  }
}

CalendarTime Converted(CalendarTime moment, std::string_view conversion) {
  // The first letter is the scale of the moment and the second the one wanted: "UE" goes from UTC
  // to local time. A shorter text or an unknown letter changes nothing, and characters after the
  // second are ignored.
  if (conversion.size() < 2) return moment;
  const std::optional<TimeScale> from = Scale_Named(conversion[0]);
  const std::optional<TimeScale> to = Scale_Named(conversion[1]);
  return from && to ? moment.Shifted(*from, *to) : moment;
}

StatementResult Builtin_FORMATEAR_FECHA(Statement& call) {
  const std::string format = call.Display();
  const std::string conversion = call.DisplayOr("");
  std::string date = call.DisplayOr("");
  std::string time = call.DisplayOr("");
  int milliseconds = call.ShortOr(0);

  // One reading for both, or midnight could fall between them.
  const ClockMillis clock = Clock_Time_Millis();
  const CalendarTime now = CalendarTime::LocalAt(clock.seconds);
  if (Is_Blank_Date(date)) date = now.Date();
  // The present time brings its own milliseconds, which replace any that the call gave. Given
  // milliseconds count only beside a given time.
  if (Is_Blank(time)) {
    time = now.Time();
    milliseconds = static_cast<int>(clock.millis);
  }
  Trace_Details({LogItem::Bracketed("F:"), LogItem::Bracketed(format), LogItem::Bracketed("C:"),
                 LogItem::Bracketed(conversion), LogItem::Bracketed("D:"), LogItem::Bracketed(date),
                 LogItem::Bracketed("H:"), LogItem::Bracketed(time), LogItem::Bracketed("s:"),
                 LogItem::Integer(milliseconds)});
  const std::optional<CalendarTime> moment = CalendarTime::FromTexts(date, time);
  // A date or time that is not valid gives an empty text, not an error.
  if (!moment) return call.ReturnText("");
  // The shift comes before the formatting, so the text shows the converted reading. It is cut to a
  // line at the end.
  return call.ReturnText(Cut_To_Line(Converted(*moment, conversion).Format(format, milliseconds)));
}

}  // namespace

void Install_Clock_Builtins() {
  // This waits for the startup step because it reads the runtime settings.
  On_Startup(StartupStep::Configured, [] {
    Set_Show_Local_Time(Runtime_Settings().showLocalTime);
    Init_Time_Offsets();
  });

  using enum BuiltinFunctionCode;
  // Some names share a function template. Its arguments give the scale to convert from, the one to
  // convert to and, for the four that return a text, whether that is the time or the date.
  Register_Builtins({
      {HoraSistema, "HORA_SISTEMA", Builtin_HORA_SISTEMA},
      {FechaHoraMilisegSistema, "FECHA_HORA_MILISEG_SISTEMA", Builtin_FECHA_HORA_MILISEG_SISTEMA},
      {FechaHoraMiliMicroSistema, "FECHA_HORA_MILI_MICRO_SISTEMA",
       Builtin_FECHA_HORA_MILI_MICRO_SISTEMA},
      {FechaHoraDiezmsegSistema, "FECHA_HORA_DIEZMSEG_SISTEMA",
       Builtin_FECHA_HORA_DIEZMSEG_SISTEMA},
      {HoraDsAEquipo, "HORA_DS_A_EQUIPO", Builtin_HORA_DS_A_EQUIPO<Ds, Local, ValueType::Time>},
      {FechaDsAEquipo, "FECHA_DS_A_EQUIPO", Builtin_HORA_DS_A_EQUIPO<Ds, Local, ValueType::Date>},
      {HoraEquipoADs, "HORA_EQUIPO_A_DS", Builtin_HORA_DS_A_EQUIPO<Local, Ds, ValueType::Time>},
      {FechaEquipoADs, "FECHA_EQUIPO_A_DS", Builtin_HORA_DS_A_EQUIPO<Local, Ds, ValueType::Date>},
      {TiempoDsALocal, "TIEMPO_DS_A_LOCAL", Builtin_TIEMPO_DS_A_LOCAL},
      {TiempoEquipoADs, "TIEMPO_EQUIPO_A_DS", Builtin_TIEMPO_EQUIPO_A_DS<Local, Ds>},
      {TiempoDsAEquipo, "TIEMPO_DS_A_EQUIPO", Builtin_TIEMPO_EQUIPO_A_DS<Ds, Local>},
      {TiempoUtcADs, "TIEMPO_UTC_A_DS", Builtin_TIEMPO_UTC_A_DS<Utc, Ds>},
      {TiempoDsAUtc, "TIEMPO_DS_A_UTC", Builtin_TIEMPO_UTC_A_DS<Ds, Utc>},
      {TiempoAjustado, "TIEMPO_AJUSTADO", Builtin_TIEMPO_AJUSTADO},
      {FormatearFecha, "FORMATEAR_FECHA", Builtin_FORMATEAR_FECHA},
  });
}

}  // namespace kiv
