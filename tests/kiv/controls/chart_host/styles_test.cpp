/*
 * Draws the chart in each style and checks the picture against the scene that placed the points.
 * The parameterised fixture writes a file whose shape suits the style and starts the program with
 * it; the test then compares screenshot and scene node by node. Two further tests do without those
 * records: one feeds a model directly with values that strain the axes, the other adds a long run
 * of points to the open window.
 */
#include <QPainter>
#include <cmath>

#include "builder/file_statements.h"
#include "chart_fixture.h"
#include "kiv/chart/scene_painting.h"
#include "kiv/chart/value_text.h"
#include "qz/values/edit_picture.h"

namespace kiv::builder {
namespace {

// A field's separators last for the pictures after it, but the chart keeps the run-time's.
TEST(ChartSeparators, ThousandsAreTheRunTimesOwn) {
  // The four marks differ, so each result can be traced: the comma comes from the second call, the
  // point from the first, and neither the apostrophe nor the semicolon may turn up.
  Set_Secondary_Separators(".'");
  Set_Picture_Separators(",;");
  const chart::Separators separators = chart::Usual_Separators();
  EXPECT_EQ(separators.decimal, ',');
  EXPECT_EQ(separators.thousands, '.');
}

using chart::ChartStyleCode;

// Counts up from 0 until it meets Other, which is left out. The codes must stay contiguous with
// Other last, because a style numbered after it would go untested.
std::vector<ChartStyleCode> All_Styles() {
  std::vector<ChartStyleCode> styles;
  for (int code = 0; ChartStyleCode{code} != ChartStyleCode::Other; ++code) {
    styles.push_back(ChartStyleCode{code});
  }
  return styles;
}

// Looks at five pixels in one column, from two above to two below, so a line may be drawn slightly
// off. Saturation is what tells a series from white, grey or black, which have none.
bool Is_Coloured_Near(const QImage& picture, QPoint at) {
  for (int dy = -2; dy <= 2; ++dy) {
    if (picture.pixelColor(at + QPoint(0, dy)).saturation() > 50) return true;
  }
  return false;
}

class ChartStyle : public ChartForm, public testing::WithParamInterface<ChartStyleCode> {
 protected:
  // Two series, unless the style stands alone.
  void StartWithSampleData() {
    const chart::StyleTraits& traits = Traits_Of(GetParam());
    // Styles without axes, and bars, get a text for each point; the others get dates.
    const bool byName = !traits.HasAxes() || traits.family == chart::StyleFamily::Bars;
    const auto file = program.SequentialFile(
        "datos", {Text("plazo", 12), Date("dia"), Double("a"), Double("b"), Double("c")});
    program.Start([&](Code& code) {
      Create_File(code, file);
      code.Open(file);
      auto wave = [](int i) {
        return std::round(60 + 14 * std::sin(i / 4.0) + 5 * std::sin(i * 1.3));
      };
      // Fifty records run over two months: i = 30 gives month 3 + 1 and day 1 + 2, so 20240403.
      // Days stop at 28, which keeps every date valid. The last column is 12 plus a remainder
      // below 17, so it stays positive.
      for (int i = 0; i < (byName ? 6 : traits.HasFourValues() ? 50 : 24); ++i) {
        code.Write(file, {fmt::format("{} años", 2 * i + 2),
                          DateValue(fmt::format("2024{:02}{:02}", 3 + i / 28, 1 + i % 28)), wave(i),
                          wave(i + 1), 12 + i * 7 % 17});
      }
    });
    const Expr x = file[byName ? "plazo" : "dia"];
    const Expr a = file["a"];
    const Expr b = file["b"];
    const Expr c = file["c"];
    graph.Title(traits.name);
    if (traits.HasFourValues()) {
      // The lower of a and b less c / 9, and the higher plus 2, so the extremes always enclose the
      // two values that follow them.
      graph.Series("Precio", file, {x, Choose(a < b, a, b) - c / 9, Choose(a < b, b, a) + 2, a, b})
          .Line(SeriesLine::Last, "$(v)");
    } else if (traits.ranged) {
      graph.Series("Banda", file, {x, a - c, a});
    } else if (traits.family == chart::StyleFamily::Bubbles) {
      graph.Series("Tasa", file, {x, a, c * c});
    } else {
      graph.Series("Compras", file, {x, traits.ShowsShares() ? c : a})
          .Mark(SeriesMark::Last, "$(y)");
      if (!traits.ShowsShares()) graph.Series("Ventas", file, {x, c});
      graph.Axis(0, ChartAxisId::Y).Title("Millones");
    }
    Start(fmt::format("<Series Style='{0}'/><Series Style='{0}'/>", traits.name));
  }
};

TEST_P(ChartStyle, DrawsEachPointWhereItCanBeFound) {
  StartWithSampleData();
  const QImage picture =
      app->Screenshot(Window(), fmt::format("style-{}", Traits_Of(GetParam()).name));
  const chart::Scene& scene = Window().GetScene();
  // Without this a chart with no points would pass, as the loop would have nothing to check.
  ASSERT_GE(Column(0).size(), 6);
  for (size_t node = 0; node < Column(0).size(); ++node) {
    const QPointF at = scene.PixelOf({0, node});
    const auto found = scene.PointAt(at);
    EXPECT_TRUE(found && found->node == node) << node;
    // A share has its label there.
    const QPoint beside(Traits_Of(GetParam()).ShowsShares() ? 12 : 0, 0);
    // The first try cuts the position to whole pixels, the second rounds it and looks 2 to the
    // left, or 10 to the right for a share.
    EXPECT_TRUE(Is_Coloured_Near(picture, QPoint(at.x(), at.y())) ||
                Is_Coloured_Near(picture, at.toPoint() - QPoint(2, 0) + beside))
        << node;
  }
}

// GoogleTest wants these names unique and made of letters and digits, so the style names must be
// too.
INSTANTIATE_TEST_SUITE_P(All, ChartStyle, testing::ValuesIn(All_Styles()),
                         [](const auto& info) { return std::string(Traits_Of(info.param).name); });

TEST_F(ChartForm, AwkwardDataStillGivesUsableAxesInEveryStyle) {
  Start();
  // No points, a single one, equal values, values that are not finite, a span that overflows
  // (1e308 less -1e308 is infinite), numbers near zero, and neighbours at 1e16, where doubles lie
  // 2 apart.
  const std::vector<std::vector<double>> samples{
      {}, {7}, {0, 0, 0}, {NAN, INFINITY, 3}, {1e308, -1e308}, {1e-320, 2e-320}, {1e16, 1e16 + 2}};
  for (ChartStyleCode style : All_Styles()) {
    for (const std::vector<double>& sample : samples) {
      chart::ChartModel model;
      chart::Appearance appearance;
      appearance.series[0].style = style;
      model.SetAppearance(appearance);
      model.SetSeriesCount(1);
      // All five values are declared present, so each style finds the ones it reads.
      model.Series(0).valueMask = chart::kFiveValues;
      for (chart::PointKey key = 0; double value : sample)
        model.AddPoint(0, {value, value, value, value, value}, ++key);
      model.RebuildSeries();
      for (QSize size : {QSize(200, 120), QSize(3, 2)}) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        const chart::Scene scene(model, size, painter.font());
        Paint_Scene(painter, scene);
        for (const chart::AxisView& axis : scene.Panes()[0].axes) {
          // A NaN span fails the first comparison, an infinite one the second.
          EXPECT_TRUE(axis.range.Span() > 0 && std::isfinite(axis.range.Span()));
        }
      }
    }
  }
}

TEST_F(ChartForm, ALongLineKeepsItsSpikes) {
  const auto file = program.MemoryFile("datos", {Int32("x"), Int32("y")}, Key("x"));
  graph.Series("Serie larga", file, {file["x"], file["y"]});
  Start("<Series Style='Area'/>");
  constexpr int kSpike = 31'234;
  double level = 100;
  for (int i = 0; i < 50'000; ++i) {
    level += std::sin(1.0 * i * i) / 9;
    // The spike is added to one point and not to the level, so the line drops back right after it.
    Window().AddPoint(0, {1.0 * i, i == kSpike ? level + 30 : level}, i);
  }
  const QImage picture = app->Screenshot(Window(), "chart-long");
  const QPointF top = Window().GetScene().PixelOf({0, kSpike});
  EXPECT_TRUE(Is_Coloured_Near(picture, QPoint(top.x(), top.y())));
  // Three pixels further the height of the spike must be empty again, so it has to stay narrow.
  EXPECT_FALSE(Is_Coloured_Near(picture, QPoint(top.x() + 3, top.y())));
}

}  // namespace
}  // namespace kiv::builder
