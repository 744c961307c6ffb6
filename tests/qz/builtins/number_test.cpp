#include <gmock/gmock.h>

#include "builder/forms.h"
#include "qz/builtins/financial_library.h"
#include "support/calls/calls.h"
#include "support/locations.h"

namespace kiv::builder {
namespace {

TEST(NumberBuiltins, FormatByPictures) {
  test::Expect_Calls({
      {Builtin(Fn::Formatear, {1234.5, "9,999.99"}), "1,234.50"},
      {Builtin(Fn::Formatear, {0.125, "99.999", 2}), "12.500"},
      {Builtin(Fn::Formatear, {12.5, "99.999", 0, 0, 1}), "12.50"},
      {Builtin(Fn::Formatear, {12.5, "99.999", 0, 0, -1}), "12.5"},
      {Builtin(Fn::Formatear, {70, "99.99", 0, 0, -1}), "70"},
      {Builtin(Fn::Formatear, {700, "999", 0, 0, -1}), "700"},
  });
}

TEST(NumberBuiltins, RoundAndTruncateInTheDestinationsType) {
  const Item price = Decimal("", 3, 4);
  test::Expect_Calls({
      {Builtin(Fn::Truncar, {2, 1.239}).As(price), "1.23"},
      {Builtin(Fn::Redondear, {2, 1.239}).As(price), "1.24"},
      {Builtin(Fn::Redondear, {2, -9.995}).As(price), "-10"},
      {Builtin(Fn::Redondear, {0, 2.5}).As(Int32("")), "3"},
      {Builtin(Fn::Redondear, {1, DoubleValue(2.26)}).As(price), "2.3"},
      {Builtin(Fn::Redondear, {2, "mucho"}), Raises(1001)},
      // Rounding is off again, also after an error.
      {Expr(1.23999).As(price), "1.2399"},
      {Builtin(Fn::NumeroAleatorio, {0}), "0"},
      {Builtin(Fn::NumeroAleatorio, {-1}), "0"},
  });
}

// On 12,500 for 90 days at 5.5 %.
Expr Interest(int daysInYear) {
  return Builtin(Fn::Funcion, {"MONTO_INTERESES", 1, "12500", 90, 5.5, daysInYear, 1});
}

Expr Call_With_Ones(int count) {
  return Builtin(Fn::Funcion, {"MONTO_INTERESES", Each(Exprs(count, 1))});
}

TEST(FinancialCall, PassesNumbersAndReportsFailures) {
  test::Expect_Calls({
      {Interest(360), "171.875"},
      {Interest(365), "169.52054794"},
      {Call_With_Ones(19), "0.01"},
      {Call_With_Ones(20), Raises(3161)},
      {Builtin(Fn::Funcion, {"system", 1}), Raises(6504)},
      {Interest(0), Raises(1001)},
  });
}

TEST(FinancialCall, DoesNotTryAMissingLibraryAgain) {
  double value = 1;
  for (const char* library : {"ausente.dll", "finlib.dll"}) {
    EXPECT_EQ(Call_Library_Function((test::System_Directory() / library).string(),
                                    "MONTO_INTERESES", sizeof value, &value),
              RuntimeError::LibraryFunctionNotFound);
  }
}

// Opening a window is what makes a process take on its user's locale.
TEST(FinancialCall, IgnoresADecimalCommaLocale) {
  test::Installation installation;
  const std::string locales = "LOCPATH=" + installation.Directory().string();
  const std::vector<std::string> spanish = {locales, "LC_ALL=es_ES"};
  test::Run_Command({.program = "/usr/bin/localedef",
                     .arguments = {"-i", "es_ES", "-f", "ISO-8859-1", installation / "es_ES"}});
  ASSERT_EQ(
      test::Run_Command(
          {.program = "/usr/bin/locale", .arguments = {"decimal_point"}, .environment = spanish})
          .output,
      ",\n");

  ProgramBuilder program;
  After(Form(program, "principal", "Tasas").OpenAtStart(), Phase::Display, [](Code& code) {
    code.Print(Interest(360));
    code.Print(Builtin(Fn::FormatearFecha, {"%A %B", "", "20240305"}));
    code.Finish();
  });
  EXPECT_THAT(installation.Run(program, {.environment = spanish, .windows = true}).printed,
              testing::ElementsAre("171.875", "Tuesday March"));
}

}  // namespace
}  // namespace kiv::builder
