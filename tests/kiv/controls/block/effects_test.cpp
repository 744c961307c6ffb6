// Display effects on the cells of a table, under a clock that the test moves.
#include "kiv/effects/effects.h"
#include "builder/desktop.h"
#include "qz/base/manual_clock.h"
#include "qz/interpreter/events.h"
#include "table_fixture.h"

namespace kiv::builder {
namespace {

using namespace std::chrono_literals;

constexpr int64_t kNoonOf15June2026 = 1'781'524'800;

struct BlinkingTable : OrderTable {
  BlinkingTable() { Fill(); }

  void Pass(std::chrono::microseconds time) {
    clock.Advance(time);
    app->Do(Timer_Tick);
  }
  // The shown rows whose amount cell has the effect's colours over its own.
  std::vector<std::string> LitRows() const {
    std::vector<std::string> lit;
    for (int row = 0; row < Grid().RowCount(); ++row) {
      const CellOverlay& overlay = Grid().Overlay(1, Grid().RecordAtCell(1, row));
      if (overlay.inverted || overlay.back != kColourUndefined) {
        lit.push_back(Row_Text(Grid(), row));
      }
    }
    return lit;
  }

  ManualClock clock{kNoonOf15June2026};
};

TEST(BlockEffects, ACellBlinksWhileItsRecordMeetsTheCondition) {
  BlinkingTable t;
  WithEffects(t.amount, {When(t.orders["monto"] > 15), Blinking()});
  t.form.OnKey(VK_F2, [&](Code& code) {
    for (const auto& [paper, amount] : {std::pair{"BBB", 40}, std::pair{"CCC", 5}}) {
      code.Read(t.orders, t.orders.Key().Equal({paper}));
      code.Set(t.orders["monto"], amount);
      code.Rewrite(t.orders);
    }
    Refresh(code, t.form);
  });
  t.Start();
  EXPECT_EQ(Efecto_Count(), 2u);
  const std::vector<std::string> both{"AAA|30", "CCC|20"};
  for (const bool lit : {true, false, true}) {
    EXPECT_EQ(t.LitRows(), lit ? both : std::vector<std::string>{});
    t.Pass(300ms);
  }
  t.app->Press(VK_F2);
  EXPECT_EQ(Efecto_Count(), 3u);
  EXPECT_THAT(t.LitRows(), testing::Contains("BBB|40"));
}

// A cell whose effect keeps values shows them again while the table says that it is refreshing.
TEST(BlockEffects, ACellShownWithTheValuesOfItsEffectIsARefresh) {
  BlinkingTable t;
  const Expr seen = t.program.Variable(Int32("visto"));
  WithEffects(t.amount, {When(t.orders["monto"] > 25), Blinking(),
                         EffectPart(EffectClause::SavedValues, {Persistent_List({seen})})});
  t.amount.On(Phase::Display, [&](Code& code) {
    code.Print(Join({t.orders["papel"], " ", Builtin(Fn::EsRefresco), " ", seen}));
    code.Increment(seen);
  });
  t.Start();
  for (int step = 0; step < 3; ++step) t.Pass(300ms);
  // The values were saved when the effect began, after the first showing of every row.
  const std::vector<std::string> printed = t.app->Printed();
  ASSERT_GE(printed.size(), 5u);
  EXPECT_THAT(std::vector(printed.begin(), printed.begin() + 3),
              ElementsAre("AAA 0 0", "BBB 0 1", "CCC 0 2"));
  EXPECT_THAT(std::vector(printed.begin() + 3, printed.end()), testing::Each("AAA 1 3"));
}

}  // namespace
}  // namespace kiv::builder
