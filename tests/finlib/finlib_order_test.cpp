// Booked figures are reproduced to the last bit only when every formula makes its operations in
// the order in which it is written. Each case below was chosen where the nearest regrouping of the
// same formula, the one a tidy-up is most likely to make, gives another last digit (in the case's
// comment): the expected figure is the written order evaluated by hand in double arithmetic. aN is
// the N-th value passed; a0 is the unit but in the DCV row, where it is the price.
#include <gtest/gtest.h>

#include <iomanip>
#include <string>
#include <vector>

#include "finlib/loaded_finlib.h"

namespace kiv::test {
namespace {

struct Case {
  std::string name;
  std::vector<double> values;
  double expected;
};

void Expect_Exactly(const std::vector<Case>& cases) {
  for (const auto& [name, values, expected] : cases) {
    const double result = Call_Finlib(name, values);
    EXPECT_EQ(result, expected) << name << testing::PrintToString(values) << " gives "
                                << std::setprecision(17) << result;
  }
}

TEST(WrittenOrder, FormulasWithoutAPowerKeepTheirLastDigit) {
  Expect_Exactly({
      // (a2/a0) × (a3/a0) / 100 × a4 / a5 × a1 / 100; a2/a0 × a3/a0 ... gives 146110.54020750002
      {"MONTO_INTERESES_DEVENGADOS_TIPO_2", {100, 10065, 4397000, 837, 142, 360}, 146110.5402075},
      // a1/a0 × a2/a0 / 100 × a3/a4 × a0; (a1/a0) × (a2/a0) ... gives 11524.931506849312
      {"INTERESES_DEVENGADOS_TIPO_2", {100, 2460000, 114, 150, 365}, 11524.931506849314},
      // a1/a0 × a3 / 100 × a2 / a4 × a5; ... × (a2/a4) × a5 gives 33417.20666666667
      {"MONTO_INTERESES", {100, 1603000, 212, 236, 360, 1.5}, 33417.206666666665},
      // a1/a0 / 100 × a2 / a4 × a3; a3 × a1/a0 ... gives 9641.955555555556
      {"INTERESES_PERIODO", {100, 1040, 14, 2384000, 360}, 9641.955555555558},
      // a1 × (a2/a0) / 100 × a3 / a4 + a1; a1 × (a2/a0/100 × a3/a4) + a1 gives 1110689.8699999999
      {"VALOR_A_NEGOCIAR_TIPO_1", {100, 1046000, 651, 342, 360}, 1110689.87},
      // 100 / (a1/a0/100 × a2/a3 + 1) × a0; ... × (a2/a3) ... gives 9332.863579199846
      {"PRECIO_CORTO_PLAZO_TIPO_1", {100, 1059, 243, 360}, 9332.863579199848},
      // with R = 1 + a2/100/a0 × a3/a4: (R − a1/100/a0) × a4/a3 × 100 × a0; dividing by the unit
      // before the 100 gives 287988.51724137965
      {"CALCULAR_DCTO_TIPO_1_EX", {10000, 932100, 7023, 87, 360}, 287988.51724137925},
      // 100 × a1 / a2 × a0; 100 × (a1/a2) × a0 gives 3333.333333333333
      {"SALDO_AMORTIZAR", {100, 308000, 924000}, 3333.3333333333335},
      // a1/1e9 × (a2/1e9) / 100 × a3/a4 × a0/100; a1/1e9 × a2/1e9 ... gives 58.00592145433333
      {"MONTO_INTERESES_DEVENGADOS_TIPO_2_DCV",
       {100.69, 706e9, 8.49e9, 346, 360},
       58.00592145433334},
  });
}

// Capital 60 until 1 March 2021 and 40 until 1 June: from 1 January to 1 July on the 30/360
// basis the walk accrues 60 days on 60, 90 days on 40 and 30 days on the given capital.
TEST(WrittenOrder, TheCouponWalkKeepsEachTermsOrder) {
  Call_Finlib("BORRAR_CUPONES_CAPITAL_EX", {1});
  Call_Finlib("ACTUALIZAR_CUPONES_CAPITAL_EX", {1, 20210301, 60});
  Call_Finlib("ACTUALIZAR_CUPONES_CAPITAL_EX", {1, 20210601, 40});
  Expect_Exactly({
      // term K × (a3/a0) / 100 × n / a4, stored a1/100 × Σ × a7; K × a3/a0 ... gives
      // 58.580016666666666
      {"MONTO_INTERESES_DEVENGADOS_TIPO_2_EX_IN",
       {100, 9010, 17500, 188, 360, 20210101, 20210701, 1},
       58.58001666666665},
      // term K × a2 / a0 / 100 × n / a3, stored Σ × a0; K × (a2/a0) ... gives 50.44666666666667
      {"INTERESES_DEVENGADOS_TIPO_2_EX_IN",
       {100, 8900, 184, 360, 20210101, 20210701},
       50.44666666666666},
  });
  Call_Finlib("BORRAR_CUPONES_CAPITAL_EX", {1});
}

}  // namespace
}  // namespace kiv::test
