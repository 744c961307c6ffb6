/*
 * Moves the mouse over a chart of two panes and checks what the program prints from its cursor
 * procedures. The fixture writes four records, puts one series in each pane and lets both report
 * through the same variables x and y, so the name in a printed line is what tells the series
 * apart. The members are initialised before the constructor's body runs, and the body builds and
 * starts the program from them.
 */
#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "chart_fixture.h"
#include "qz/base/manual_clock.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Prices above, volumes in the pane below, each series telling the program what the cursor is on.
class ChartOfTwoPanes : public ChartForm {
 protected:
  ChartOfTwoPanes() {
    program.Start([&](Code& code) {
      code.Open(trades);
      for (int x = 1; x <= 4; ++x) code.Write(trades, {x, 10 * x, x});
    });
    for (const auto& [series, name] : {std::pair{prices, "precio"}, std::pair{volumes, "monto"}}) {
      series.OnCursor({x, y}, [&, name](Code& code) { code.Print(Join({name, ":", x, "|", y})); });
    }
    Start("<Diagram Size='60'/><Series/><Series Diagram='1'/>");
  }
  // Three pixels right of the point, so the cursor is near it without hitting it exactly.
  Point Over(size_t series, size_t node) {
    const Point at = PixelOf(series, node);
    return {at.x + 3, at.y};
  }

  const FileHandle trades =
      program.MemoryFile("trades", {Int32("n"), Int32("precio"), Int32("monto")}, Key("n"));
  const Expr x = program.Variable(Text("tx", 20));
  const Expr y = program.Variable(Text("ty", 20));
  const SeriesHandle prices = graph.Series("Precio", trades, {trades["n"], trades["precio"]});
  const SeriesHandle volumes = graph.Series("Monto", trades, {trades["n"], trades["monto"]});
  ManualClock clock{1'700'000'000};
};

// The series of the pane that the cursor left keep their texts until it leaves the chart.
TEST_F(ChartOfTwoPanes, MovingIntoAnotherPaneTellsOnlyItsOwnSeries) {
  auto later = [&] { clock.Advance(std::chrono::seconds(1)); };
  ASSERT_EQ(Window().GetScene().Panes().size(), 2);

  later();
  app->MoveMouse(Window(), Over(0, 1));
  // Node 1 is the second record, x = 2, whose price is 10 * 2 = 20.
  EXPECT_THAT(app->TakePrinted(), ElementsAre("precio:2|20"));
  later();
  app->MoveMouse(Window(), Over(1, 2));
  EXPECT_THAT(app->TakePrinted(), ElementsAre("monto:3|3"));
  later();
  app->MoveMouse(Window(), Over(0, 3));
  EXPECT_THAT(app->TakePrinted(), ElementsAre("precio:4|40"));

  later();
  // Outside the panes both series are told, with empty texts. The next move stays outside, so
  // nothing more is printed.
  app->MoveMouse(Window(), Point{2, 2});
  EXPECT_THAT(app->TakePrinted(), ElementsAre("precio:|", "monto:|"));
  later();
  app->MoveMouse(Window(), Point{3, 2});
  EXPECT_THAT(app->TakePrinted(), IsEmpty());
}

}  // namespace
}  // namespace kiv::builder
