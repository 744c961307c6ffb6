/*
 * Runs charts bound to data files inside a live program and checks their points, axes, events and
 * pixels. Each test describes its files, series and handlers through the builders and then calls
 * Start; from there key presses run the bound statements, and the chart reacts to the record
 * changes these make or to a refresh. Most checks read the chart's nodes and scene, and what
 * handlers print shows which record the file stood on when they ran. ChartOfPrices shares one
 * small file among the tests that need no more.
 */
#include <sqlite3.h>

#include <QApplication>
#include <QLabel>
#include <QWheelEvent>

#include "builder/builtins.h"
#include "builder/file_statements.h"
#include "builder/styles.h"
#include "builder/window_statements.h"
#include "chart_fixture.h"
#include "db/file_layer.h"
#include "db/record_change.h"
#include "qz/base/manual_clock.h"
#include "qz/program/chart_flags.h"

namespace kiv::builder {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Works out expected values in SQLite, apart from the chart's own arithmetic. Only the first
// column of each row is kept, and it must hold a number: a NULL would reach std::stod as a null
// pointer.
std::vector<double> Query(const std::string& sql) {
  sqlite3* database = nullptr;
  sqlite3_open(":memory:", &database);
  std::vector<double> values;
  auto take = [](void* into, int, char** row, char**) {
    static_cast<std::vector<double>*>(into)->push_back(std::stod(row[0]));
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(database, sql.c_str(), take, &values, nullptr), SQLITE_OK);
  sqlite3_close(database);
  return values;
}

// The trades come 30 seconds apart from 09:00:01, so a five-minute candle holds ten: trade 9 falls
// at 09:04:31 and trade 10 at 09:05:01. The 200 trades make 20 candles, and n / 10 in the queries
// is the candle's index.
TEST_F(ChartForm, LiveTradesMakeCandlesVolumesAndAnAverage) {
  const auto trades = program.KeyedFile(
      "trades", {Int32("n"), Time("hora"), Int32("precio"), Int32("monto")}, Key("n"));
  const Expr n = program.Variable(Int32("i"));
  graph.Title("Futuro").Title("Velas de cinco minutos");
  graph.Series("Precio", trades, {trades["hora"], trades["precio"], trades["monto"]})
      .Candles(TimeValue("090000"), 500)
      .Line(SeriesLine::Last, "$(v)");
  graph.Derived("Media", DerivedSeries::SimpleAverage, 4);
  graph.Derived("Volumen", DerivedSeries::Volume);
  graph.Axis(0, ChartAxisId::Y).Line(1100, "$(v)~Límite");
  graph.OnKey(kEventClick, [&](Code& code) { code.Print(trades["n"]); });
  program.Start([&](Code& code) { Create_File(code, trades); });
  Bind(VK_F2, [&](Code& code) {
    code.For(n, 0, 199, [&] {
      code.Write(trades, {n, Builtin(Fn::SegundosAHora, {32401 + n * 30}), 1000 + n + n * n % 47,
                          n % 13 + 1});
    });
  });
  Bind(VK_F3, [&](Code& code) { Refresh(code, form); });
  Start(
      "<Diagram Size='70'/><Series Style='CandleSimple'/><Series/><Series Style='Bar' "
      "Diagram='1'/>");
  app->Press(VK_F2);

  // Builds the same trades as the F2 loop. Each step computes row n + 1 from row n, which is why
  // the price starts from 1001 here and from 1000 in the loop.
  const std::string table =
      "WITH RECURSIVE t(n, p, m) AS (SELECT 0, 1000, 1 UNION ALL SELECT n + 1, "
      "1001 + n + (n + 1) * (n + 1) % 47, (n + 1) % 13 + 1 FROM t WHERE n < 199) ";
  // The first pass checks the points built while the trades were being written, the second those
  // left by the refresh that F3 runs. Both must agree with the queries.
  for (int pass = 0; pass < 2; ++pass, app->Press(VK_F3)) {
    EXPECT_EQ(Column(0, chart::kHigh), Query(table + "SELECT max(p) FROM t GROUP BY n / 10"));
    EXPECT_EQ(Column(0, chart::kLow), Query(table + "SELECT min(p) FROM t GROUP BY n / 10"));
    // With a lone max(n), SQLite takes the bare column p from the row that holds the maximum, so p
    // is the last price of the candle.
    EXPECT_EQ(Column(0, chart::kClose), Query(table + "SELECT p, max(n) FROM t GROUP BY n / 10"));
    EXPECT_EQ(Column(2), Query(table + "SELECT sum(m) FROM t GROUP BY n / 10"));
    // Keeps each candle's closing trade and averages it with the three before it. OFFSET 3 drops
    // the rows with fewer than four closes, leaving 17; SQLite accepts OFFSET only after a LIMIT,
    // and -1 sets none.
    EXPECT_EQ(Column(1), Query(table + "SELECT avg(p) OVER (ORDER BY n ROWS 3 PRECEDING) FROM t "
                                       "WHERE n % 10 = 9 LIMIT -1 OFFSET 3"));
  }

  // A click on a point of grouped trades puts the file on the last of them: candle 1 covers trades
  // 10 to 19, and bar 7 covers 70 to 79. The second click lands three pixels below the bar's top,
  // to be inside it.
  app->Click(Window(), PixelOf(0, 1));
  app->Click(Window(), Point{PixelOf(2, 7).x, PixelOf(2, 7).y + 3});
  EXPECT_THAT(app->TakePrinted(), ElementsAre("19", "79"));

  const QImage picture = app->Screenshot(Window(), "chart-candles");
  const auto& panes = Window().GetScene().Panes();
  ASSERT_EQ(panes.size(), 2);
  EXPECT_NE(picture.pixelColor(PixelOf(2, 7).x, PixelOf(2, 7).y + 3), Qt::white);
  const int lineY = static_cast<int>(panes[0].axes[chart::kAxisY].ToPixel(1100));
  EXPECT_EQ(picture.pixelColor(static_cast<int>(panes[0].plot.left()) + 1, lineY),
            To_QColor(Window().Colours().axisText));
  EXPECT_THAT(app->LoggedErrors(), IsEmpty());
}

// A chart over four records, (1, 10) to (4, 40). The start-up statements finish by reading the
// second record, so a test can tell whether loading the chart moved the file.
class ChartOfPrices : public ChartForm {
 protected:
  ChartOfPrices() {
    program.Start([&](Code& code) {
      code.Open(prices);
      for (int x = 1; x <= 4; ++x) code.Write(prices, {x, 10 * x});
      code.Read(prices, Numbered(2));
    });
  }

  // Rewrites the record whose key is x with a new y, which must exist by the time the key is
  // pressed.
  void BindRewrite(uint16_t key, int x, int y) {
    Bind(key, [=, this](Code& code) {
      code.Read(prices, prices.Key().Equal({x}));
      code.Set(prices["y"], y);
      code.Rewrite(prices);
    });
  }
  const chart::AxisView& AxisView(chart::AxisNumber axis) {
    return Window().GetScene().Panes()[0].axes[axis];
  }

  const FileHandle prices = program.MemoryFile("precios", {Int32("x"), Int32("y")}, Key("x"));
  const SeriesHandle series = graph.Series("Precio", prices, {prices["x"], prices["y"]});
};

// The exclusion decides whether a new record gets a point: record 9, written with 500, gets none.
// Record 1 already has a point and keeps it when its y is rewritten to 200.
TEST_F(ChartOfPrices, FollowsItsRecordsUnlessFrozen) {
  series.Excluding(prices["y"] > 100);
  Bind(VK_F2, [&](Code& code) {
    code.Print(prices["x"]);
    code.Write(prices, {0, 5});
    code.Write(prices, {9, 500});
    code.Delete(prices, prices.Key().Equal({3}));
  });
  BindRewrite(VK_F3, 1, 200);
  BindRewrite(VK_F4, 2, 21);
  Bind(VK_F5, [&](Code& code) { Empty_File(code, prices); });
  Start();
  EXPECT_THAT(Column(0), ElementsAre(10, 20, 30, 40));
  app->Press(VK_F2);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("2")) << "loading leaves the view where it was";
  app->Press(VK_F3);
  EXPECT_THAT(Column(0), ElementsAre(5, 200, 20, 40));

  // Sent with 1, the message freezes the chart; 0 releases it. The change to 21 made in between is
  // not caught up afterwards, so the second point still reads 20.
  Send_Message(Window().Handle(), VWM_CHART_UPDATE, 1);
  app->Press(VK_F4);
  Send_Message(Window().Handle(), VWM_CHART_UPDATE, 0);
  EXPECT_THAT(Column(0), ElementsAre(5, 200, 20, 40));

  const auto key = static_cast<uint32_t>(Window().Series(0).Nodes()[0].key);
  // Renumbering keeps the node and changes only the key it is found by: 900 leads to the same node
  // and the old key to none.
  Notify_Record_Change({prices.Number(), 1, RecordChangeOp::Renumbered, key, 900});
  EXPECT_EQ(Window().Series(0).FindPoint(900), &Window().Series(0).Nodes()[0]);
  EXPECT_EQ(Window().Series(0).FindPoint(key), nullptr);

  app->Press(VK_F5);
  EXPECT_THAT(Column(0), IsEmpty());
}

// The factor changes without any record being written, so doubled values show which points were
// read again. The notice names one record, yet all three values double.
TEST_F(ChartForm, AnAccumulationReadsEveryPointAgain) {
  const FileHandle prices = program.MemoryFile("precios", {Int32("x"), Int32("y")}, Key("x"));
  const Expr factor = program.Variable(Int16("factor"));
  graph.Series("Precio", prices, {prices["x"], prices["y"] * factor});
  program.Start([&](Code& code) {
    code.Set(factor, 1);
    code.Open(prices);
    for (int x = 1; x <= 3; ++x) code.Write(prices, {x, 10 * x});
  });
  Bind(VK_F2, [&](Code& code) { code.Set(factor, 2); });
  Start();
  app->Press(VK_F2);
  app->Do([&] {
    Read_Last(prices.Number(), 1);
    Notify_Record_Change(
        {.file = prices.Number(), .key = 1, .operation = RecordChangeOp::Accumulated});
  });
  EXPECT_THAT(Column(0), ElementsAre(20, 40, 60));
}

// On Y the lowest value, 10, goes down to 8, a multiple of 4, and the highest, 40, goes up to 100.
// On X the given 12.5 goes up to 15, a multiple of 5. Once a record holds 1234, the next multiple
// of 100 would be 1300, but the third number stops the axis at 1250.
TEST_F(ChartOfPrices, BoundsAreRoundedOutwardsAndFollowTheData) {
  graph.Axis(0, ChartAxisId::Y).Maximum({"", 100, 1250}).Minimum({"", 4});
  graph.Axis(0, ChartAxisId::X).Maximum({12.5, 5});
  BindRewrite(VK_F2, 4, 1234);
  Start();
  EXPECT_THAT(AxisView(chart::kAxisY).range, testing::FieldsAre(8, 100));
  EXPECT_THAT(AxisView(chart::kAxisX).range, testing::FieldsAre(1, 15));
  app->Press(VK_F2);
  EXPECT_THAT(AxisView(chart::kAxisY).range, testing::FieldsAre(8, 1250));
}

TEST_F(ChartOfPrices, ALabelRefreshesItsLineOrTheWholeChart) {
  const Expr level = program.Variable(Int32("nivel"));
  Labelled(graph.Title(level), 11);
  graph.Axis(0, ChartAxisId::Y).Format("0.00").Crosshair(13).Line(level + 15, "Max $(v)~Tope", 12);
  // Labels 11, 12 and 13 fall on F2, F3 and F4, for the title, the line and the crosshair. Each
  // key raises the level by one before refreshing its label, so a shown number tells when that
  // text was last evaluated.
  for (uint16_t label : {11, 12, 13}) {
    Bind(VK_F1 + label - 10, [=](Code& code) {
      code.Increment(level);
      RefreshLabel(code, label);
    });
  }
  Start();
  app->Press(VK_F3);
  app->Press(VK_F4);
  ASSERT_EQ(AxisView(chart::kAxisY).lines.size(), 1);
  // F3 evaluated the line at level 1, hence 1 + 15. F4 raised the level to 2 but refreshed neither
  // the line nor the title, which still shows 0.
  EXPECT_EQ(AxisView(chart::kAxisY).lines[0].tag, "Max 16.00");
  EXPECT_EQ(AxisView(chart::kAxisY).lines[0].caption, "Tope");
  EXPECT_THAT(Window().Titles(), ElementsAre("0"));
  app->Press(VK_F2);
  EXPECT_THAT(Window().Titles(), ElementsAre("3"));
}

TEST_F(ChartOfPrices, PointTextsLabelTheAxisWhileTheirPointsLast) {
  series.Def().textX = program.Expression(Join({"P", prices["y"]}));
  graph.Axis(0, ChartAxisId::X).Maximum({50}).Minimum({-50});
  BindRewrite(VK_F2, 1, 11);
  Bind(VK_F3, [&](Code& code) { code.Delete(prices, prices.Key().Equal({3})); });
  Start();
  app->Press(VK_F2);
  app->Press(VK_F3);
  QStringList labels;
  for (const chart::Tick& tick : AxisView(chart::kAxisX).ticks) labels << tick.label;
  // The rewritten point brings its new text, and P30 goes with its deleted record.
  EXPECT_EQ(labels.join(' ').toStdString(), "P11 P20 P40");
  // Such an axis keeps to its points, whatever its definition and the timer say.
  app->Do([&] { Window().OnTimer(CQChart::kRangeTimer); });
  EXPECT_FALSE(Window().GetAxis(0, chart::kAxisX).rangeSet);
  // The definition's bounds, -50 and 50, would span 100.
  EXPECT_LT(AxisView(chart::kAxisX).range.Span(), 10);
}

// The note is part of all four texts, but only record 1 is rewritten after it changes. The other
// points keep the text computed when they were loaded.
TEST_F(ChartOfPrices, ATextOfAPointFollowsItsRecordWhoseValuesStay) {
  const Expr note = program.Variable(Text("nota", 10));
  series.Def().textY = program.Expression(Join({"Q", note}));
  Bind(VK_F2, [&](Code& code) {
    code.Set(note, "x");
    code.Read(prices, prices.Key().Equal({1}));
    code.Rewrite(prices);
  });
  Start();
  app->Press(VK_F2);
  QStringList labels;
  for (const chart::Tick& tick : AxisView(chart::kAxisY).ticks) labels << tick.label;
  EXPECT_EQ(labels.join(' ').toStdString(), "Qx Q Q Q");
}

TEST_F(ChartOfPrices, ClicksReachTheProgramOnThePointsRecord) {
  for (int code : {513, 511, 515, 516, 517}) {
    graph.OnKey(code, [=, this](Code& body) { body.Print(Join({code, ":", prices["x"]})); });
  }
  Start();
  app->Click(Window(), PixelOf(0, 2));
  app->Click(Window(), PixelOf(0, 0), Qt::RightButton);
  // This spot lies near the first point's column but at the fourth point's height, away from both,
  // and no handler runs.
  app->Click(Window(), Point{PixelOf(0, 0).x + 20, PixelOf(0, 3).y});
  EXPECT_THAT(app->TakePrinted(), ElementsAre("513:3", "511:3", "516:1", "517:1"));
  app->DoubleClick(Window(), PixelOf(0, 3));
  EXPECT_THAT(app->TakePrinted(), testing::Contains("515:4"));
}

// The clock moves only through later(), so the test decides whether two cursor events fall close
// together.
TEST_F(ChartOfPrices, CursorEventsAreThrottledAndStepWithTheArrows) {
  ManualClock clock(1'700'000'000);
  const Expr x = program.Variable(Text("tx", 20));
  const Expr y = program.Variable(Text("ty", 20));
  series.OnCursor({x, y}, [&](Code& code) { code.Print(Join({"<", x, "|", y, ">"})); });
  graph.Axis(0, ChartAxisId::X).Crosshair();
  graph.Axis(0, ChartAxisId::Y).Format("0.0").Crosshair();
  Bind(VK_F2, [&](Code& code) { code.Delete(prices, prices.Key().Equal({4})); });
  Start();
  auto later = [&] { clock.Advance(std::chrono::seconds(1)); };

  later();
  // The pointer is nine pixels right of the second point and at the height of the third. The event
  // snaps to the nearest point along X, record 2, while the Y crosshair reads the pointer's own
  // height, 30.0.
  app->MoveMouse(Window(), Point{PixelOf(0, 1).x + 9, PixelOf(0, 2).y});
  EXPECT_THAT(app->TakePrinted(), ElementsAre("<2|20.0>"));
  EXPECT_EQ(Window().GetTracking().labels.at(1).text, "30.0");
  app->Screenshot(Window(), "chart-crosshair");

  // No time has passed since the last event, so this one has to wait its turn.
  app->MoveMouse(Window(), PixelOf(0, 2));
  EXPECT_TRUE(app->WaitForPrinted("<3|30.0>")) << "held back, then delivered";
  app->TakePrinted();
  later();
  app->Press(VK_RIGHT);
  later();
  // The tracked point is already the last one, so this second step prints nothing.
  app->Press(VK_RIGHT);
  EXPECT_THAT(app->TakePrinted(), ElementsAre("<4|40.0>"));

  app->Press(VK_F2);
  app->Press(VK_LEFT);
  EXPECT_THAT(app->TakePrinted(), IsEmpty()) << "the tracked point is gone";
  app->MoveMouse(Window(), Point{2, 2});
  // Off the points, the handler still runs once, with both texts empty.
  EXPECT_THAT(app->TakePrinted(), ElementsAre("<|>"));
}

TEST_F(ChartOfPrices, ZoomsByButtonAndWheelPansAndReturns) {
  graph.WithZoomButtons();
  Start();
  auto shown = [&] { return AxisView(chart::kAxisX).range; };
  const chart::Range whole = shown();
  const QRectF button = Window().ZoomButtonOf(Window().GetScene().Panes()[0]);
  EXPECT_EQ(button.size(), QSizeF(19, 33));
  // Eight pixels above the centre is the upper half of the button, which zooms in.
  app->Click(Window(), From_QPoint(button.center().toPoint() - QPoint(0, 8)));
  EXPECT_NEAR(shown().Span(), whole.Span() * 0.8, 1e-9);

  const double before = shown().low;
  app->Drag(Window(), {300, 60}, {280, 60});
  EXPECT_GT(shown().low, before);

  QWheelEvent wheel({200, 60}, {}, {}, {0, 120}, {}, {}, Qt::NoScrollPhase, false);
  app->Do([&] { QApplication::sendEvent(&Window(), &wheel); });
  // The drag moved the range without changing its width, so the wheel's step multiplies the
  // button's: 0.8 * 0.8 = 0.64.
  EXPECT_NEAR(shown().Span(), whole.Span() * 0.64, 1e-9);
  app->Do([&] { Window().OnTimer(CQChart::kZoomResetTimer); });
  EXPECT_EQ(shown().Span(), whole.Span());
}

TEST_F(ChartOfPrices, AMissingAppearanceIsReportedAndTheLookKept) {
  const Expr name = program.Variable(Text("aspecto", 20));
  // The expression names the existing file while the variable is empty. F2 points it at a file
  // that is not there, and the refresh makes the chart evaluate it again.
  graph.Chart().appearanceFile = program.Expression(Choose(name == "", ",prueba", name));
  Bind(VK_F2, [&](Code& code) {
    code.Set(name, "perdido,prueba");
    Refresh(code, form);
  });
  Start("<Series Style='Bar'/>");
  app->Press(VK_F2);
  EXPECT_THAT(app->Log(), HasSubstr("perdido,prueba"));
  EXPECT_THAT(app->LoggedErrors(), testing::SizeIs(1));
  EXPECT_EQ(Window().Series(0).styleCode, chart::ChartStyleCode::Bar);
}

// The title counts the refreshes, which shows whether the chart was configured during each one.
TEST_F(ChartOfPrices, TakesItsStylesHidesAndGrowsWithTheForm) {
  const Expr hidden = program.Variable(Int16("oculto"));
  HiddenIf(graph, hidden);
  series.Def().flags |= chart_flags::kHasSeriesStyle;
  series.Def().style = Style(program, {RawColour(RgbValue(1, 2, 3))});
  graph.Chart().flags = chart_flags::kHasChartStyle;
  graph.Chart().style =
      Style(program, {NoColour(), NoColour(), NoColour(), RawColour(0x12000000 | RgbValue(7, 8, 9)),
                      RawColour(RgbValue(4, 5, 6))});
  const Expr count = program.Variable(Int16("cuenta"));
  graph.Title(count);
  for (const auto& [key, hides] : {std::pair{VK_F2, 1}, {VK_F3, 0}}) {
    Bind(key, [&, hides](Code& code) {
      code.Set(hidden, hides);
      code.Increment(count);
      Refresh(code, form);
    });
  }
  Start();
  EXPECT_EQ(Window().SeriesColour(0), Rgb(1, 2, 3));
  // The byte above the colour, 0x12, comes back as the pen's last two fields, 2 and 1.
  EXPECT_THAT(*Window().ChartPen(), testing::FieldsAre(Rgb(7, 8, 9), 2, 1));
  EXPECT_EQ(app->Screenshot(Window()).pixelColor(2, 2), QColor(4, 5, 6));

  const QSize size = Window().size();
  const Size usable = app->Form(form).UsableSize();
  app->Do([&] { app->Form(form).ResizeUsableArea({usable.width + 50, usable.height + 30}); });
  EXPECT_EQ(Window().size(), size + QSize(50, 30));
  app->Press(VK_F2);
  EXPECT_TRUE(Window().isHidden());
  EXPECT_THAT(Window().Titles(), ElementsAre("0")) << "hidden, it is not configured again";
  app->Press(VK_F3);
  EXPECT_FALSE(Window().isHidden());
  // The title jumps from 0 to 2: the refresh that hid the chart left it alone, and the one that
  // shows it again configures it with the current count.
  EXPECT_THAT(Window().Titles(), ElementsAre("2"));
}

// The handler closes the form of the very chart whose click it serves, then writes to the file
// that chart was reading and refreshes a label its line carried. The statements after the close
// must still run: the chart on the first form gains the 50.
TEST_F(ChartOfPrices, AHandlerMayCloseTheFormAndGoOnWriting) {
  const auto other = Form(program, "otra", "Otra", 12, 50);
  const auto doomed = ChartIn(other, 1, 1, 10, 48);
  doomed.Series("", prices, {prices["x"], prices["y"]});
  doomed.Axis(0, ChartAxisId::Y).Line(20, "", 12);
  doomed.OnKey(WM_LBUTTONDOWN, [&](Code& code) {
    CloseForm(code, other, true);
    code.Write(prices, {5, 50});
    RefreshLabel(code, 12);
  });
  Bind(VK_F2, [&](Code& code) { Display(code, other); });
  Start();
  app->Press(VK_F2);
  auto& window = app->Widget<CQChart>(doomed);
  // The reference is not used after this click, since the handler closes the window's form.
  app->Click(window, From_QPoint(window.GetScene().PixelOf({0, 1}).toPoint()));
  EXPECT_FALSE(app->IsOpen(other));
  EXPECT_EQ(Find_Display_Binding(12), nullptr);
  EXPECT_THAT(Column(0), ElementsAre(10, 20, 30, 40, 50));
}

TEST_F(ChartForm, ATipEscapesItsTextsAndAHandlerCanKeepItAway) {
  const auto sales =
      program.MemoryFile("ventas", {Text("quien", 20), Int32("monto")}, Key("quien"));
  program.Start([&](Code& code) {
    code.Open(sales);
    code.Write(sales, {"<b>A&B", 5});
    code.Write(sales, {"Z", 8});
  });
  graph.Series("Ventas", sales, {sales["quien"], sales["monto"]});
  const auto quiet = ChartIn(form, 18, 1, 6, 72);
  quiet.Series("Ventas", sales, {sales["quien"], sales["monto"]});
  quiet.OnKey(1546, [&](Code& code) { code.Print(sales["quien"]); });
  Start("<Series Style='Bar'/>");
  // Ten pixels below the value's height puts the pointer inside the bar.
  app->MoveMouse(Window(), Point{PixelOf(0, 0).x, PixelOf(0, 0).y + 10});
  EXPECT_THAT(Window().TipText().toStdString(), HasSubstr("(&lt;b&gt;A&amp;B, 5)"));
  // The tip's text is set as soon as the mouse moves, but its label may appear later, hence the
  // wait.
  ASSERT_TRUE(app->WaitUntil([&] { return Window().findChild<QLabel*>() != nullptr; }));
  EXPECT_EQ(app->Screenshot(*Window().findChild<QLabel*>()).pixelColor(2, 2),
            To_QColor(Window().Colours().tipBack));

  auto& window = app->Widget<CQChart>(quiet);
  app->MoveMouse(window, From_QPoint(window.GetScene().PixelOf({0, 1}).toPoint()));
  // The handler runs on the record under the pointer, the second in key order, and this chart then
  // has no tip text.
  EXPECT_THAT(app->TakePrinted(), testing::Contains("Z"));
  EXPECT_TRUE(window.TipText().isEmpty());
}

}  // namespace
}  // namespace kiv::builder
