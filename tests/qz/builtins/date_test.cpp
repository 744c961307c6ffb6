#include <fmt/format.h>
#include <gmock/gmock.h>

#include "support/calls/calls.h"

namespace kiv::builder {
namespace {

TEST(DateBuiltins, TakeDatesAndTimesApart) {
  const Expr date = DateValue("20240103");
  const Expr time = TimeValue("093005");
  test::Expect_Calls({
      {{Builtin(Fn::Anio, {date}), Builtin(Fn::Mes, {date}), Builtin(Fn::Dia, {date})}, "2024|1|3"},
      {{Builtin(Fn::Hora, {time}), Builtin(Fn::Minuto, {time}), Builtin(Fn::Segundo, {time})},
       "9|30|5"},
      {{Builtin(Fn::DiaSemana, {date}), Builtin(Fn::DiaSemana, {"20240230"})}, "3|0"},
      {{Builtin(Fn::NombreDia, {date}), Builtin(Fn::NombreMes, {date})}, "Wednesday|January"},
      {Builtin(Fn::NombreAnio, {"20000101"}), "two thousand"},
      {Builtin(Fn::NumeroSegundos, {time}), "34205"},
      {Builtin(Fn::NumeroSegundos, {"096000"}), "4294967295"},
      {Builtin(Fn::SegundosAHora, {90061}), "250101"},
      {Builtin(Fn::Hora, {7}), Raises(3084)},
      {Builtin(Fn::Anio, {7}), Raises(3101)},
      {Builtin(Fn::NombreAnio, {"00000000"}), Raises(3083)},
  });
}

TEST(DateBuiltins, CountMonthsDaysAndElapsedTime) {
  const auto elapsed = [](const char* date, const char* time, const char* sinceDate,
                          const char* sinceTime, int form) {
    return Builtin(Fn::TiempoTranscurrido, {date, time, sinceDate, sinceTime, form});
  };
  test::Expect_Calls({
      {Builtin(Fn::SumaMesesAFecha, {"20240131", 1}), "20240229"},
      {Builtin(Fn::SumaMesesAFecha, {"20240115", -13}), "20221215"},
      {Builtin(Fn::Dias360, {"20240131", "20240301"}), "31"},
      {Builtin(Fn::Dias360, {"20240229", "20240331", 1}), "30"},
      {Builtin(Fn::Dias360, {"20240301", "20240131"}).As(Decimal("", 12)), "-31"},
      {Builtin(Fn::Dias360, {"20241301", "20240131"}), Raises(3083)},
      {elapsed("20240102", "120000", "20240101", "130000", 1), "23:00:00"},
      {elapsed("20240101", "120000", "20240103", "130000", 1), "-2 1:00:00"},
      {elapsed("20240101", "120000", "20240103", "130000", 2), "-49:00:00"},
      {elapsed("20240101", "120000", "20240101", "133000", 3), "-1:30"},
      {elapsed("20240101", "120000", "20240103", "120000", 1), "-2 0:00:00"},
      {elapsed("20240101", "120000", "20240103", "120000", 9), "20240101"},
      {elapsed("20240103", "000000", "20240101", "300000", 1), "18:00:00"},
      {elapsed("20240101", "250000", "20240101", "000000", 1), "1 1:00:00"},
  });
}

TEST(DateBuiltins, CaptureWhatWasTyped) {
  ProgramBuilder program;
  const Expr date = program.Variable(Date("fecha"));
  const Expr time = program.Variable(Time("hora"));
  test::Expect_Calls(
      program, {
                   {{Builtin(Fn::Captura, {"29/02/24", "DD/MM/YY", date}), date}, "0|20240229"},
                   {Builtin(Fn::Captura, {"31/02/2024", "DD/MM/YYYY", date}), "133"},
                   {{Builtin(Fn::Captura, {"5:7:9", "s:i:h", time}), time}, "0|090705"},
                   {Builtin(Fn::Captura, {"5:7", "HH:II:SS", time}), "144"},
                   {Builtin(Fn::Captura, {"5", "999", time}), "135"},
                   {Builtin(Fn::Captura, {"5:7:9", "HH:II:SS", "literal"}), Raises(526)},
               });
}

// Five hours west all year, so that DS time, which is the local time at start-up, is known.
const test::RunOptions kInLima{.environment = {"TZ=PET5"}};

TEST(ClockBuiltins, ConvertInPlace) {
  ProgramBuilder program;
  const Expr date = program.Variable(Text("fecha", 8));
  const Expr time = program.Variable(Text("hora", 6));
  test::Expect_Calls(
      program,
      {
          {{Builtin(Fn::TiempoEquipoADs, {time, date}), time, date}, "0||"},
          Given(date, "20240101"),
          {Builtin(Fn::TiempoEquipoADs, {time, date}), Raises(3083) + "|1"},
          {Builtin(Fn::TiempoDsAEquipo, {time, date}), Raises(3083) + "|1"},
          {Builtin(Fn::TiempoUtcADs, {time, date}), "1"},
          Given(time, "030000"),
          // Local time is DS time unless QZ_SHOW_LOCAL_TIME asks otherwise.
          {{Builtin(Fn::TiempoDsAEquipo, {time, date}), time, date}, "0|030000|20240101"},
          {{Builtin(Fn::TiempoUtcADs, {time, date}), time, date}, "0|220000|20231231"},
          {{Builtin(Fn::TiempoDsAUtc, {time, date}), time, date}, "0|030000|20240101"},
          {{Builtin(Fn::TiempoAjustado, {"-033000", time, date}), time, date}, "0|233000|20231231"},
          {{Builtin(Fn::TiempoAjustado, {"+010000", time}), time, date}, "0|003000|20231231"},
          {{Builtin(Fn::TiempoAjustado, {"006100", time, date}), time}, "1|003000"},
          {Builtin(Fn::HoraDsAEquipo, {"120000", "20240230"}), Raises(3083)},
          {Builtin(Fn::FechaDsAEquipo, {"", "20240229"}), "20240229"},
      },
      kInLima);
}

TEST(ClockBuiltins, LocalTimeDiffersFromDsTimeOnlyWhenAskedFor) {
  // Whichever season it is now, one of January and July lies an hour from it.
  const auto shifts = [](const std::vector<std::string>& arguments) {
    ProgramBuilder program;
    const Expr date = program.Variable(Date("fecha"));
    const Expr time = program.Variable(Time("hora"));
    program.Start([&](Code& code) {
      for (const char* day : {"20200115", "20200715"}) {
        code.Print(Builtin(Fn::HoraDsAEquipo, {"120000", day}));
        code.Print(Builtin(Fn::HoraEquipoADs, {"120000", day}));
        code.Set(date, day);
        code.Set(time, "120000");
        code.Do(Builtin(Fn::TiempoDsALocal, {time, date}));
        code.Print(time);
      }
    });
    const auto printed =
        test::Printed(program, {.arguments = arguments, .environment = {"TZ=Europe/Madrid"}});
    return fmt::format("{}", fmt::join(printed, " "));
  };
  EXPECT_EQ(shifts({}), "120000 120000 120000 120000 120000 120000");
  EXPECT_THAT(shifts({"QZ_SHOW_LOCAL_TIME=1"}),
              testing::AnyOf("120000 120000 120000 130000 110000 130000",
                             "110000 130000 110000 120000 120000 120000"));
}

std::string Gnu_Date(const std::string& zone, const std::string& moment) {
  const test::Outcome date = test::Run_Command({.program = "/bin/date",
                                                .arguments = {"-d", moment, "+%F %T"},
                                                .environment = {"TZ=" + zone}});
  return date.output.substr(0, date.output.find('\n'));
}

TEST(ClockBuiltins, AgreeWithGnuDateOnTheDaysThatDaylightSavingChanges) {
  const std::pair<std::string, std::string> changes[] = {{"Europe/Madrid", "20240331"},
                                                         {"Europe/Madrid", "20241027"},
                                                         {"America/New_York", "20240310"},
                                                         {"America/New_York", "20241103"}};
  for (const auto& [zone, day] : changes) {
    SCOPED_TRACE(zone + " " + day);
    Rows rows;
    for (const char* hour : {"00", "03", "06", "07", "12", "23"}) {
      const std::string time = fmt::format("{}3000", hour);
      const std::string written = fmt::format("{} {}:30", day, hour);
      const auto converted = [&, &day = day](const char* how) {
        return Builtin(Fn::FormatearFecha, {"%Y-%m-%d %H:%M:%S", how, day, time});
      };
      rows.emplace_back(converted(""), Gnu_Date("UTC", written));
      rows.emplace_back(converted("UE"), Gnu_Date(zone, written + " UTC"));
      rows.emplace_back(converted("EU"),
                        Gnu_Date("UTC", fmt::format("TZ=\"{}\" {}", zone, written)));
    }
    test::Expect_Calls(rows, {.environment = {"TZ=" + zone}});
  }
}

TEST(ClockBuiltins, FormatDatesFreely) {
  const auto formatted = [](const char* format) {
    return Builtin(Fn::FormatearFecha, {format, "", "20240305", "070809", 42});
  };
  test::Expect_Calls(
      {
          {formatted("%d/%m/%y %H:%M:%S.%s h"), "05/03/24 07:08:09.042 h"},
          {formatted("%s %s %-s %10s 5%"), "042 %s %-s %10s 5%"},
          {formatted("%#d %#H %a %b %Z %%"), "5 7 Tue Mar PET %"},
          {formatted("%#x"), "Tuesday, March 05, 2024"},
          {Builtin(Fn::FormatearFecha, {"%d %H", "DU", "20240305", "220000"}), "06 03"},
          {Builtin(Fn::FormatearFecha, {"%d", "", "20240230"}), ""},
          {Builtin(Fn::FormatearFecha, {"%d %H", "", "20240305", "006100"}), ""},
      },
      kInLima);
}

TEST(ClockBuiltins, ReadThePresentMoment) {
  // A zone in which it is past noon now, so that no reading crosses midnight.
  const std::time_t before = std::time(nullptr);
  const int hoursWest = static_cast<int>(before / 3600 % 24) - 12;
  const std::string zone = fmt::format("MID{}", hoursWest);
  ProgramBuilder program;
  const Expr date = program.Variable(Date("fecha"));
  const Expr time = program.Variable(Time("hora"));
  const Expr millis = program.Variable(UInt32("milesimas"));
  const Expr micros = program.Variable(UInt32("millonesimas"));
  const auto isAboutNoon = [](const Expr& shown) {
    return Builtin(Fn::Hora, {shown}) >= 12 && Builtin(Fn::Hora, {shown}) <= 13;
  };
  std::string today = Gnu_Date(zone, "now").substr(0, 10);
  std::erase(today, '-');
  test::Expect_Calls(
      program,
      {
          {{Builtin(Fn::FechaSistema, {}), isAboutNoon(Builtin(Fn::HoraSistema, {}))},
           today + "|1"},
          {{Builtin(Fn::FechaHoraMiliMicroSistema, {date, time, millis, micros}), date,
            isAboutNoon(time), micros >= millis * 1000 && micros < (millis + 1) * 1000},
           "0|" + today + "|1|1"},
          {{Builtin(Fn::FechaHoraDiezmsegSistema, {date, time, micros}), micros < 10000}, "0|1"},
          {{Builtin(Fn::FechaHoraMilisegSistema, {date, time, millis}), date, millis < 1000},
           "0|" + today + "|1"},
          {Builtin(Fn::FechaEquipoADs, {}), today},
          {Builtin(Fn::Hora, {Builtin(Fn::HoraSistema, {"033000"})}), "27"},
          {Builtin(Fn::Hora, {Builtin(Fn::HoraSistema, {"203000"})}), "20"},
          {Builtin(Fn::FormatearFecha, {"%Y%m%d"}), today},
      },
      {.environment = {"TZ=" + zone}});
}

// The program clock starts at the first whole second that it is read in, and counts microseconds.
TEST(ClockBuiltins, TheProgramClockCountsMicrosecondsFromItsFirstReading) {
  ProgramBuilder program;
  const Expr first = program.Variable(UInt32("primero"));
  const Expr tick = Builtin(Fn::TickSistema, {});
  test::Expect_Calls(program, {
                                  Given(first, tick),
                                  {first < 1'000'000, "1"},
                                  {Body([](Code& code) { code.Pause(Number("0.25")); }), ""},
                                  {{tick - first >= 250'000, tick - first < 30'000'000}, "1|1"},
                              });
}

}  // namespace
}  // namespace kiv::builder
