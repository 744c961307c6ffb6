/*
 * These tests call the finlib library's exports by name, pass each an array of doubles and compare
 * the number that comes back with a figure worked out beforehand. The library keeps tables of
 * flows, capital rows and rates between calls, so a test first stores the rows it needs and then
 * calls the formulas that read them. The fixture empties those tables before each test, which
 * keeps the tests independent of their order. Other checks compare the exported names with the
 * documentation page and feed the exports extreme values.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include "finlib/loaded_finlib.h"

namespace kiv::test {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The power function differs in its last digit between C libraries.
constexpr double kRelativeTolerance = 1e-12;

struct Case {
  std::string name;
  std::vector<double> values;
  double expected;
};

// Cases run in the order listed, so a row that stores data can come before rows that read it. The
// margin scales with the expected figure: an expected 0 allows no deviation at all, and an
// expected infinity or NaN gives no usable margin and needs its own assertion.
void Expect(const std::vector<Case>& cases) {
  for (const auto& [name, values, expected] : cases) {
    EXPECT_NEAR(Call_Finlib(name, values), expected, std::abs(expected) * kRelativeTolerance)
        << name << testing::PrintToString(values);
  }
}

struct Flow {
  double amount;
  double days;
};

// Replaces the whole table instead of adding to it. The results of the storing calls are not
// checked, so a test may offer more rows than the table takes.
void Set_Flows(const std::vector<Flow>& flows) {
  Call_Finlib("BORRAR_TABLA_DESARROLLO");
  for (const auto& [amount, days] : flows)
    Call_Finlib("ACTUALIZAR_TABLA_DESARROLLO", {1, amount, days});
}

// Lists the dynamic symbols that the library itself defines, one name to a line. The path stands
// in single quotes for the shell, so it may contain spaces but not a single quote. The pipe is
// closed when the pointer goes out of scope.
std::vector<std::string> Exported_Names() {
  const std::string command = "nm -D --defined-only -j '" + Finlib_Path().string() + "'";
  const std::unique_ptr<FILE, int (*)(FILE*)> listing(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> names;
  // The 255 in the scan format leaves one place for the terminating null; change both numbers
  // together.
  std::array<char, 256> name{};
  while (std::fscanf(listing.get(), "%255s", name.data()) == 1) names.emplace_back(name.data());
  return names;
}

class Finlib : public testing::Test {
 protected:
  void SetUp() override {
    Expect({{"BORRAR_TABLA_DESARROLLO", {1}, 0},
            {"BORRAR_CUPONES_CAPITAL_EX", {1}, 0},
            {"BORRAR_TASAS_FORMULA_DE_CALCULO", {1}, 0}});
  }
};

TEST_F(Finlib, ShowsTheDocumentedExportsAndNothingElse) {
  std::ifstream page(Source_Directory() / "docs/finlib.md");
  std::vector<std::string> documented;
  for (std::string line; std::getline(page, line);) {
    // The name starts at index 3, after the bar, space and backtick, and runs to the next
    // backtick: in a row starting with DIVISION that one is at index 11, so 8 characters are
    // taken.
    if (line.starts_with("| `")) documented.push_back(line.substr(3, line.find('`', 3) - 3));
  }
  // The fixed count catches an export dropped from both the library and the page, which the
  // comparison below would accept. Adding an export means changing this number too.
  EXPECT_EQ(documented.size(), 120U);
  EXPECT_THAT(Exported_Names(), testing::UnorderedElementsAreArray(documented));
}

TEST_F(Finlib, ReadsOnlyThePassedValuesAndWritesOnlyTheFirst) {
  std::array<double, 3> values{10, 4, 2};
  EXPECT_EQ(Finlib_Export("DIVISION")(sizeof values, values.data()), 0);
  EXPECT_THAT(values, testing::ElementsAre(5, 4, 2));

  // The array still holds 2 in third place, but the size covers only two doubles. The result of 0
  // shows that the third value was not read.
  Finlib_Export("DIVISION")(2 * sizeof(double), values.data());
  EXPECT_EQ(values[0], 0);

  // Even with a size of 0 the result is written to the first place.
  Finlib_Export("F_TEST")(0, values.data());
  EXPECT_DOUBLE_EQ(values[0], 5000.2);
}

TEST_F(Finlib, EveryFormulaGivesItsWorkedFigure) {
  // These rows stay in the tables while the worked figures below are computed, so changing one can
  // alter the figures expected in the text file.
  Expect({{"ACTUALIZAR_TABLA_DESARROLLO_EX", {100, 325, 120, 360, 0}, 3.25},
          {"ACTUALIZAR_TABLA_DESARROLLO_EX", {100, 2825, 300, 360, 2500}, 28.25},
          {"ACTUALIZAR_TABLA_DESARROLLO_EX", {100, 250, 485, 365, 0}, 2.5},
          {"ACTUALIZAR_TABLA_DESARROLLO_EX", {100, 7750, 665, 365, 7500}, 77.5},
          {"ACTUALIZAR_CUPONES_CAPITAL_EX", {100, 20210301, 6000}, 20210301},
          {"ACTUALIZAR_CUPONES_CAPITAL_EX", {100, 20210601, 4000}, 20210601}});

  std::ifstream file(Source_Directory() / "tests/finlib/worked_figures.txt");
  std::vector<Case> cases;
  for (std::string line; std::getline(file, line);) {
    // Lines starting with # are skipped. Each other line needs a name, its values separated by
    // spaces, an equals sign and the figure; a blank line makes std::stod throw.
    if (line.starts_with('#')) continue;
    Case& worked = cases.emplace_back();
    const size_t equals = line.find('=');
    std::istringstream call(line.substr(0, equals));
    call >> worked.name;
    for (double value = 0; call >> value;) worked.values.push_back(value);
    worked.expected = std::stod(line.substr(equals + 1));
  }
  // An unreadable file yields no cases, and without this check the test would pass having compared
  // nothing.
  ASSERT_FALSE(cases.empty());
  Expect(cases);
}

TEST_F(Finlib, GuardsReplaceZerosAndAbsurdResults) {
  // Several rows sit on either side of a limit. In the first, -1798 / 2 is -899 and the result is
  // still 999 × 2, while -899.0001 gives 0; likewise DIFERENCIAL returns 1000 for 10 but 0 for
  // 10.001.
  Expect({
      {"ENCONTRAR_DCTO_PARA_PRECIO", {2, -1798, 1, 1}, 999 * 2},
      {"ENCONTRAR_DCTO_PARA_PRECIO", {1, -899.0001, 1, 1}, 0},
      {"ENCONTRAR_DCTO_PARA_PRECIO", {1, 1099.0001, 1, 1}, 0},
      {"ENCONTRAR_RENT_PARA_PRECIO", {1, 0, 90, 360}, 0},
      {"ENCONTRAR_RENT_PARA_PRECIO_ERR", {1, 0, -90, 360}, 0},
      {"TEA_CORTO_PLAZO_TIPO_1", {1, 10, 0, 360}, 0},
      {"REND_CORTO_PLAZO_TIPO_1", {1, 10, 0, 360}, 0},
      {"CALCULAR_REND_CON_RENT_2", {1, -100, 90, 360}, 0},
      {"CALCULAR_REND_CON_RENT_ERR", {1, -100, 90, 360}, -400},
      {"DESCUENTO_TIPO_1", {1, 10, 90, 360, 0, 0, 0}, 9.756097560975618},
      {"CALCULAR_REND_CON_PRECIO", {1, 80, 0, 0, 0, 360, 360}, 25},
      {"VALOR_EFECTIVO_TIPO_1", {1, 25, 1000, 5, 0, 360, 360}, 0},
      {"VALOR_EFECTIVO_TIPO_1", {1, 25, 1000, 0, 0, 360, 360}, 800},
      {"PRECIO_TIPO_1", {1, 25, 0, 5, 90, 360, 360}, 0},
      {"VALOR_EFECTIVO_TIPO_1_BV_LIMPIO", {1, 25, 0, 5, 90, 360, 360, 1, 1}, 0},
      {"PRECIO_TIPO_2_EX", {1, 1500, 100}, 0},
      {"MONTO_DESCONTADO", {1, 0, 25, 1000, 0, 360, 360}, 800},
      {"MONTO_DESCONTADO", {1, 5, 0, 1000, 720, 360, 360}, 1000},
      {"MONTO_DESCONTADO", {1, 5, 25, 1000, 0, 360, 360}, 0},
      {"DIFERENCIAL", {4000, 40, 0}, 0},
      {"DIFERENCIAL", {1, 10, 360}, 1000},
      {"DIFERENCIAL", {1, 10.001, 360}, 0},
      {"TASA_MONEDA_LOCAL_D", {940, 12, 1, 90, 0, 0}, 0},
      {"ACUMULAR_MONTO_TRANSADO", {1, 1000, 95, 1, 2}, 1900},
  });
  // Some zero divisors do pass through: 100 × 5 / 0 × 1 stays infinite.
  EXPECT_EQ(Call_Finlib("SALDO_AMORTIZAR", {1, 5, 0}), kInfinity);
  EXPECT_TRUE(std::isnan(Call_Finlib("ENCONTRAR_DCTO_PARA_PRECIO", {1, 100, 0, 360})));
}

TEST_F(Finlib, CountsDaysOnBothBases) {
  const auto days = [](double start, double end, double basis) {
    // The values are chosen so that the interest equals the day count: 100 percent a year on an
    // amount equal to the basis earns 1 a day.
    return Call_Finlib("INTERESES_PERIODO_EX", {1, 100, basis, 0, basis, start, end});
  };
  // On the 360 basis a day 31 counts as 30, so this is 30 + 28 - 30 = 28.
  EXPECT_EQ(days(20210131, 20210228, 360), 28);
  EXPECT_EQ(days(20210130, 20210331, 360), 60);
  EXPECT_EQ(days(20201231, 20211231, 360), 360);
  EXPECT_EQ(days(20210301, 20210101, 365), -59);
  // 1900 has no 29 February but 2000 has one: 36500 days, 24 leap days from 1904 to 1996, and 2
  // more from 28 February to 1 March 2000.
  EXPECT_EQ(days(19000228, 20000301, 365), 36526);
  // Numbers that are not a yyyymmdd date, such as 30 February, zero or a six-digit date, give 0
  // days.
  EXPECT_EQ(days(20210230, 20210302, 365), 0);
  EXPECT_EQ(days(0, 20210101, 365), 0);
  EXPECT_EQ(days(20210101, 210301, 360), 0);
}

TEST_F(Finlib, CouponWalkTakesRowsInTableOrderAndStrictlyInside) {
  const std::string accrued = "INTERESES_DEVENGADOS_TIPO_2_EX_IN";
  Expect({{accrued, {1, 100, 36, 360, 20210101, 20210701}, 18}});

  // The later date is stored first on purpose. The walk accrues 150 days on 40 up to 1 June, gets
  // nothing from the March row, and ends with 30 days on 100, which makes 9; sorted rows would
  // give 10.2. At 36 percent on 360 days, each day earns a thousandth of the capital.
  Call_Finlib("ACTUALIZAR_CUPONES_CAPITAL_EX", {1, 20210601, 40});
  Call_Finlib("ACTUALIZAR_CUPONES_CAPITAL_EX", {1, 20210301, 60});
  Expect({{accrued, {1, 100, 36, 360, 20210101, 20210701}, (150 * 40 + 30 * 100) / 1000.0},
          {accrued, {1, 100, 36, 360, 20210301, 20210601}, 90 * 100 / 1000.0}});
}

TEST_F(Finlib, TruncatesTheDecimalTextOfEachFlow) {
  const auto truncated = [](double mode, double decimals, double value) {
    // With a rate of 0 and both flows at day 0, the present value is their plain sum. The added
    // 100 keeps the total positive for negative values, since a negative total is replaced by 0.
    Set_Flows({{100, 0}, {value, 0}});
    return Call_Finlib("VALOR_ACTUAL_CON_TABLA_IC", {1, 0, 360, mode, decimals}) - 100;
  };
  EXPECT_NEAR(truncated(0, 2, 1.239), 1.23, 1e-9);
  EXPECT_NEAR(truncated(1, 2, 1.239), 1.24, 1e-9);
  EXPECT_NEAR(truncated(0, 2, -1.239), -1.23, 1e-9);
  // The double nearest to 0.29 lies just below it, so cutting after two decimals gives 0.28.
  EXPECT_NEAR(truncated(0, 2, 0.29), 0.28, 1e-9);
  EXPECT_NEAR(truncated(0, 0, 5.6), 5, 1e-9);
  EXPECT_NEAR(truncated(1, 0, 5.6), 5.6, 1e-9);
}

TEST_F(Finlib, ClampsPresentValuesAndIgnoresRowsPastTheCapacity) {
  Set_Flows({{2e6, 0}});
  Expect({{"VALOR_ACTUAL_CON_TABLA", {1, 5, 360}, 9999 * 100},
          {"VALOR_ACTUAL_CON_TABLA_IC", {1, 5, 360, 0, 2}, 9999},
          {"VALOR_ACTUAL_CON_TABLA", {1, -100, 360}, 0},
          {"CALCULAR_MONTO_CON_MONEDA_LOCAL", {0, 1, 1, 1, 1, 360}, 0}});
  Set_Flows({{-5, 0}});
  Expect({{"VALOR_ACTUAL_CON_TABLA", {1, 5, 360}, 0}});
  // Each row adds exactly 1, so the result counts the rows kept: 200 of the 205.
  Set_Flows(std::vector<Flow>(205, {1, 0}));
  Expect({{"VALOR_ACTUAL_CON_TABLA", {1, 5, 360}, 200}});
  Set_Flows({});
  Expect({{"VALOR_EFECTIVO_TIPO_2_EX_BON_PE", {1, 1000, 8, 5, 2, 180, 100}, 40 + 1000}});
}

TEST_F(Finlib, BisectionEndsAtTheYieldOrAtAnEndOfItsBracket) {
  Set_Flows({{5, 180}, {105, 360}});
  // At 10.25 percent, 5 / 1.05 + 105 / 1.1025 is 100, as half a year at that yield is a factor of
  // 1.05.
  Expect({{"ENCONTRAR_TIR_PARA_PRECIO", {1, 100, 100, 0, 360}, 10.25},
          {"ENCONTRAR_TIR_PARA_PRECIO", {1, 1e9, 100, 0, 360}, -99.99},
          {"ENCONTRAR_TIR_PARA_PRECIO", {1, 0.01, 100, 0, 360}, 0}});
}

TEST_F(Finlib, StepwiseSearchCutsYieldsOfAnySizeAndAlwaysEnds) {
  const auto yieldAt = [](double price) {
    return Call_Finlib("ENCONTRAR_TIR_PARA_PRECIO_IC", {1, price, 100, 0, 360, 0, 0, 4});
  };
  // A single flow ten years of 360 days away has a price that can be computed directly from a
  // yield. Each price below comes from a yield with a fifth decimal, which must be cut toward
  // zero, not rounded: -2.34565 becomes -2.3456.
  Set_Flows({{1000, 3600}});
  const auto priceAt = [](double yield) { return 1000 / std::pow(1 + yield / 100, 10); };
  EXPECT_DOUBLE_EQ(yieldAt(priceAt(5.12349)), 5.1234);
  EXPECT_DOUBLE_EQ(yieldAt(priceAt(1.00005)), 1);
  EXPECT_DOUBLE_EQ(yieldAt(priceAt(0.43215)), 0.4321);
  EXPECT_DOUBLE_EQ(yieldAt(priceAt(-2.34565)), -2.3456);
  EXPECT_DOUBLE_EQ(yieldAt(1e6), -98.9999);
  EXPECT_EQ(yieldAt(-1), 0);

  // The 150 due at day 0 already exceeds the price of 100 at any yield, so there is nothing to
  // find and the search must still stop, with 0.
  Set_Flows({{150, 0}, {100, 360}});
  EXPECT_EQ(yieldAt(100), 0);
}

// The expected figures are those of PRICE, YIELD and XIRR in LibreOffice Calc.
TEST_F(Finlib, AgreesWithASpreadsheet) {
  // Settled on 2021-03-15, due on 2031-01-15, 5 percent in two coupons a year, 30/360.
  for (int coupon = 0; coupon < 20; ++coupon) {
    const double flow = coupon == 19 ? 102.5 : 2.5;
    // The first coupon falls on 15 July 2021, 120 days after settlement, and the twentieth at 120
    // + 180 × 19 = 3540 days, which is 15 January 2031.
    Call_Finlib("ACTUALIZAR_TABLA_DESARROLLO_EX", {1, flow, 120.0 + 180 * coupon, 360, 0});
  }
  // Sixty days since the last coupon give 5 × 60 / 360, about 0.83. The spreadsheet quotes prices
  // without this interest, so it is subtracted from the present value and passed separately to the
  // yield search.
  const double accrued =
      Call_Finlib("INTERESES_DEVENGADOS_TIPO_2_EX_IN", {1, 100, 5, 360, 20210115, 20210315});
  EXPECT_NEAR(Call_Finlib("VALOR_ACTUAL_CON_TABLA_DO", {1, 6.5, 2, 0}) - accrued, 89.2170866562692,
              1e-9);
  EXPECT_NEAR(Call_Finlib("ENCONTRAR_TIR_PARA_PRECIO_DO", {1, 92.5, 100, accrued, 2}),
              6.02061268799296, 1e-9);

  Set_Flows({{4, 100}, {54, 465}, {52, 830}});
  EXPECT_NEAR(Call_Finlib("ENCONTRAR_TIR_PARA_PRECIO", {1, 98, 100, 0, 365}), 7.03336640708903,
              1e-9);
}

TEST_F(Finlib, EvaluatesEveryRateFormula) {
  const std::string evaluate = "EVALUAR_FORMULA_DE_CALCULO";
  Expect({{evaluate, {1, 1}, 0}, {evaluate, {1, 8, 3}, 3}, {evaluate, {1, 12}, 0}});

  Expect({{"ACTUALIZAR_TASAS_FORMULA_DE_CALCULO", {1000, 1, 100}, 10},
          {"ACTUALIZAR_TASAS_FORMULA_DE_CALCULO", {20, 3, 1}, 20}});
  // The index is the formula code, and codes 0 and 28 lie outside the formulas and give 0. Codes 1
  // to 6 combine the stored 20 with the passed 2: 20, 22, 18, 40, 10 and 400. Codes 12 to 16 start
  // from 15, the mean of the stored 10 and 20.
  const std::vector<double> byCode{0,   20,   22, 18,   40, 10, 400,   17.5, 19.5,   15.5,
                                   35,  8.75, 15, 17,   13, 30, 7.5,   60,   306.25, 52.5,
                                   225, 45,   30, 27.5, 25, 32, 29.25, 26.5, 0};
  for (size_t code = 0; code < byCode.size(); ++code) {
    // The added 0.9 shows that the fraction of the code is dropped, not rounded.
    Expect({{evaluate, {100, static_cast<double>(code) + 0.9, 2, 3, 1000}, byCode[code] * 100}});
  }
}

TEST_F(Finlib, DurationNeedsPeriodCountsThatMakeSense) {
  const auto amount = [](double yield, double days, double couponsPerYear) {
    return Call_Finlib("CALCULAR_MONTO_CON_MDURATION",
                       {yield, days, 1, 1000, 2, 0, couponsPerYear, 360});
  };
  // 720 days are 2 years of 360, divided by 1.25 for the 25 percent yield, so the amount is 1000 /
  // 1.6 = 625. A coupon count of 400, more than the days in the year, must give the same.
  const double withoutCoupons = 1000 / (2 / 1.25);
  EXPECT_DOUBLE_EQ(amount(25, 720, 0), withoutCoupons);
  EXPECT_DOUBLE_EQ(amount(25, 720, 400), withoutCoupons);
  EXPECT_EQ(amount(25, 720, -2), 0);
  EXPECT_EQ(amount(25, 720, 0.001), 0);
  EXPECT_EQ(amount(25, -720, 2), 0);
  // At two coupons a year this makes 65536 periods, one more than a 16-bit count can hold.
  EXPECT_EQ(amount(25, 180.0 * 65536, 2), 0);
  EXPECT_EQ(amount(0, 720, 2), 0);
  EXPECT_EQ(amount(25, 0, 2), 0);
}

TEST_F(Finlib, PacksHueSaturationAndLightness) {
  // The result is hue × 1000000 + saturation × 1000 + lightness, with hue in degrees and the other
  // two on a scale to 240. For 240, 160, 200 the lightness is 200 / 255 × 240, rounded to 188.
  // Greys have hue and saturation 0.
  Expect({{"RBGtoHSL", {255, 0, 0}, 240'120},
          {"RBGtoHSL", {0, 255, 0}, 120'240'120},
          {"RBGtoHSL", {0, 0, 255}, 240'240'120},
          {"RBGtoHSL", {255, 128, 0}, 30'240'120},
          {"RBGtoHSL", {240, 160, 200}, 330'175'188},
          {"RBGtoHSL", {255, 255, 255}, 240},
          {"RBGtoHSL", {128, 128, 128}, 120},
          {"RBGtoHSL", {0, 0, 0}, 0}});
}

TEST_F(Finlib, EveryExportReturnsFromHostileValues) {
  const std::array hostile{0.0,    1.0,   -1.0,   0.5,       360.0,      20210301.0,
                           1e-300, 1e300, -1e300, kInfinity, -kInfinity, kNan};
  constexpr size_t kMostValues = 12;
  // The fixed seed repeats the same calls on each run, so a failure can be reproduced.
  std::mt19937 random(1);
  const auto callWithHostileValues = [&](const std::string& name) {
    std::vector<double> values(1 + random() % kMostValues);
    for (double& value : values) value = hostile[random() % hostile.size()];
    const auto size = static_cast<uint16_t>(values.size() * sizeof(double));
    EXPECT_EQ(Finlib_Export(name)(size, values.data()), 0) << name;
  };

  auto names = Exported_Names();
  // The clearing exports are left out because they would empty the tables in each round, and the
  // tables would never fill.
  std::erase_if(names, [](const std::string& name) { return name.starts_with("BORRAR"); });
  ASSERT_FALSE(names.empty());
  // Backwards, so that the first round reads empty tables; the last rounds find them full.
  for (int round = 0; round < 220; ++round) {
    std::for_each(names.rbegin(), names.rend(), callWithHostileValues);
  }
}

}  // namespace
}  // namespace kiv::test
