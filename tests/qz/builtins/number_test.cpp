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

Expr Financial(std::string_view name, const Exprs& values) {
  return Builtin(Fn::Funcion, {name, Each(values)});
}

// Settled on 2021-03-15, due on 2031-01-15, 5 percent in two coupons a year, 30/360: prints the
// accrued interest, the clean price at a yield of 6.5 percent and the yield at a price of 92.5.
void Print_Bond_Figures(ProgramBuilder& program, Code& code) {
  const Expr accrued = program.Variable(Decimal("corrido", 3, 8));
  code.Do(Financial("BORRAR_TABLA_DESARROLLO", {1}));
  for (int coupon = 0; coupon < 20; ++coupon) {
    const double flow = coupon == 19 ? 102.5 : 2.5;
    code.Do(Financial("ACTUALIZAR_TABLA_DESARROLLO_EX", {1, flow, 120 + 180 * coupon, 360, 0}));
  }
  code.Set(accrued,
           Financial("INTERESES_DEVENGADOS_TIPO_2_EX_IN", {1, 100, 5, 360, 20210115, 20210315}));
  code.Print(accrued);
  code.Print(Financial("VALOR_ACTUAL_CON_TABLA_DO", {1, 6.5, 2, 0}) - accrued);
  code.Print(Financial("ENCONTRAR_TIR_PARA_PRECIO_DO", {1, 92.5, 100, accrued, 2}));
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
  After(Form(program, "principal", "Tasas").OpenAtStart(), Phase::Display, [&](Code& code) {
    code.Print(Interest(360));
    code.Print(Builtin(Fn::FormatearFecha, {"%A %B", "", "20240305"}));
    Print_Bond_Figures(program, code);
    code.Finish();
  });
  // PRICE and YIELD of LibreOffice Calc give 89.2170866562692 and 6.02061268799296. A result comes
  // back as a text of 10 significant digits (90.05041999 before the accrued interest is taken off),
  // and decimals beyond the item's 8 are cut.
  EXPECT_THAT(
      installation.Run(program, {.environment = spanish, .windows = true}).printed,
      testing::ElementsAre("171.875", "Tuesday March", "0.83333333", "89.21708666", "6.02061268"));
}

}  // namespace
}  // namespace kiv::builder
