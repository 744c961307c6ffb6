/*
 * Checks how a chart's axes turn a program's numbers into positions and texts. Values written as
 * digits, such as YYYYMMDD or HHMMSS, become OLE dates; data limits and margins become the visible
 * range; panes share out the height; and dates, templates and titles become labels. Most tests run
 * a table of inputs against expected results, and some build a small model or a bare list of
 * nodes. The last one loads appearance files from a scratch directory and checks that failed loads
 * change nothing.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "kiv/chart/model/lines.h"
#include "support/scratch.h"

namespace kiv::chart {
namespace {

using enum ChartValueType;
using testing::ElementsAre;

// A time has no date of its own and takes this one. The year is a leap year, so a time that runs
// past midnight lands on 29 February.
constexpr DateParts kBase{2024, 2, 28};

// Short dates are completed from the left: 24 is the year 2024, 20237 is July 2023 and 2023115 is
// 5 November, with missing parts taken as 1. Seconds carry, so 9:59:60 becomes 10:00:00, but
// 250000 gives the midnight that starts the next day, not 01:00. 29 February 2023 does not exist
// and is refused.
TEST(ChartValues, DatesAndTimesAreCompletedCarriedOrRefused) {
  constexpr double kRefused = -1;
  const std::tuple<ChartValueType, double, double> cases[] = {
      {Time, 93000, 20240228093000},
      {Time, 95960, 20240228100000},
      {Time, 250000, 20240229000000},
      {Time, 1000000, kRefused},
      {Time, -5, kRefused},
      {Date, 24, 20240101000000},
      {Date, 2023, 20230101000000},
      {Date, 20237, 20230701000000},
      {Date, 202311, 20231101000000},
      {Date, 2023115, 20231105000000},
      {Date, 123, kRefused},
      {Date, 0, kRefused},
      {Date, 20230229, kRefused},
      {DateTime, 20231105174509, 20231105174509},
      {DateTime, 20231305174509, kRefused},
      {DateTime, 0, kRefused},
      {DateTime, NAN, kRefused}};
  for (const auto& [type, value, expected] : cases) {
    const auto date = Value_To_Ole_Date(type, value, kBase);
    // The refusal is an empty optional; -1 stands for it in the table because no accepted value is
    // negative.
    EXPECT_EQ(date ? Ole_Date_To_Value(DateTime, *date) : kRefused, expected) << value;
  }
  // OLE dates count days from 30 December 1899, so 1 January 1900 is day 2.
  EXPECT_EQ(Value_To_Ole_Date(Date, 19000101, kBase), 2);
}

// Intervals are written with the digits of a date or time but mean a length in days. 13000 is 1 h
// 30 min, or 1.5 / 24 = 0.0625, and 9000, ninety minutes, carries to the same. From this base a
// month (100) counts 31 days and a year (10000) 366.
TEST(ChartValues, IntervalsCarry) {
  const std::tuple<ChartValueType, double, double> cases[] = {
      {Time, 13000, 0.0625},    {Time, 9000, 0.0625},  {Time, 240000, 1},  {Date, 7, 7},
      {Date, 15, 15},           {Date, 100, 31},       {Date, 10000, 366}, {DateTime, 7000000, 7},
      {DateTime, 9000, 0.0625}, {DateTime, 240000, 1}, {Number, 2.5, 2.5}};
  for (const auto& [type, interval, days] : cases) {
    EXPECT_EQ(Interval_To_Ole_Span(type, interval, kBase), days) << interval;
  }
}

// A lone comma before exactly three digits separates thousands, as in "1,000", while in "0,5" it
// is the decimal point. In "#.##0,00" the dot is taken as the decimal point, and the six
// characters after it all count as decimals.
TEST(ChartAxes, AFormatGivesDecimalsAndSeparators) {
  const std::tuple<const char*, int, char, char> cases[] = {{"#,##0.00", 2, '.', ','},
                                                            {"#.##0,00", 6, '.', 'T'},
                                                            {"1,000", 0, 'D', ','},
                                                            {"0,5", 1, ',', 'T'},
                                                            {"0'000", 0, 'D', '\''}};
  for (const auto& [format, decimals, point, thousands] : cases) {
    ChartAxis axis;
    // The letters D and T are the fallback separators, so an expected letter shows that the format
    // did not settle that separator.
    axis.SetAxisFormat(format, {'D', 'T'});
    EXPECT_EQ(std::tuple(axis.decimals, axis.separators.decimal, axis.separators.thousands),
              std::tuple(decimals, point, thousands))
        << format;
  }
}

// The margin is split between both sides: 10 percent of a span of 100 is 10, so 5 each. When low
// equals high, the size of the value takes the place of the span for numbers, one day for dates
// and one minute for times. A minimumSpan of 40 outweighs the 10 and gives 20 a side; for times,
// 60000 is six hours, 0.25 of a day, so 0.125.
TEST(ChartAxes, AMarginSurroundsTheData) {
  struct Case {
    ChartValueType type;
    double low, high, minimumSpan, margin;
  };
  const Case cases[] = {{Number, 100, 200, 0, 5},
                        {Number, 100, 100, 0, 5},
                        {Number, -100, -100, 0, 5},
                        {Number, 100, 200, 40, 20},
                        {Date, 45000, 45000, 0, 0.5},
                        {Date, 45000, 45010, 6, 3},
                        {Time, 45000, 45000, 0, kOneMinute / 2},
                        {Time, 45000, 45000, 60000, 0.125}};
  for (const Case& given : cases) {
    const auto view = ChartModel().ComputeViewRange({.valueType = given.type,
                                                     .dataMin = given.low,
                                                     .dataMax = given.high,
                                                     .marginPercent = 10,
                                                     .minimumSpan = given.minimumSpan});
    ASSERT_TRUE(view);
    EXPECT_DOUBLE_EQ(view->low, given.low - given.margin);
    EXPECT_DOUBLE_EQ(view->high, given.high + given.margin);
  }
  // A fixed minimum alone, with no data and no maximum, makes no range.
  EXPECT_FALSE(ChartModel().ComputeViewRange({.fixedMin = 1}));
}

// Limits are given as dates, but the view is in positions along the points. With a point a day
// from 1 March, the 3rd is position 2 and the 9th position 8. When all eleven points share 1
// March, the same limits give 0.2 and 0.8.
TEST(ChartAxes, ADateRangeCountsPoints) {
  for (const int daysApart : {1, 0}) {
    ChartModel model;
    model.SetSeriesCount(1);
    model.Series(0).valueMask = kTwoValues;
    ChartAxis& axis = model.XAxisOf(0);
    axis.valueType = Date;
    for (int i = 0; i <= 10; ++i) model.AddPoint(0, {20240301.0 + i * daysApart, 1}, i);
    axis.SetAxisRangeValue(RangeValue::Minimum, 20240303);
    axis.SetAxisRangeValue(RangeValue::Maximum, 20240309);
    // The ranges of the axes are computed before they are applied to the pane; the view read below
    // must exist by then.
    model.ComputeAxisRanges();
    model.ApplyPaneRanges(0);
    EXPECT_DOUBLE_EQ(axis.view->low, daysApart ? 2 : 0.2);
    EXPECT_DOUBLE_EQ(axis.view->high, daysApart ? 8 : 0.8);
  }
}

// Panes with height 0 share what the others leave: 50 leaves 25 and 25. Heights that are all given
// stay as they are, even when they add up to only 90. Given heights beyond 100, such as 90 and 90,
// are dropped and all three panes get 33.
TEST(ChartAxes, PanesWithoutAHeightShareTheRest) {
  using Heights = std::array<int, 3>;
  const std::pair<Heights, Heights> cases[] = {{{50, 0, 0}, {50, 25, 25}},
                                               {{20, 30, 0}, {20, 30, 50}},
                                               {{30, 30, 30}, {30, 30, 30}},
                                               {{90, 90, 0}, {33, 33, 33}}};
  for (const auto& [given, expected] : cases) {
    ChartModel model;
    Appearance appearance;
    appearance.series[0].pane = 2;
    model.SetAppearance(appearance);
    model.SetSeriesCount(1);
    for (size_t i = 0; i < 3; ++i) model.Pane(i).heightPercent = given[i];
    model.DistributePaneHeights();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(model.Pane(i).heightPercent, expected[i]);
  }
}

// $(v) takes the value passed in, 9, and the other names take the point's own values, each
// formatted for its axis: X with axis 0, the Y values with the axis passed in. An unknown name
// gives nothing. Without a point, the text ends at the first name that needs one, so " end" is
// lost; an unclosed name is copied as it stands.
TEST(ChartLabels, TemplatesTakeTheValueAndThePoint) {
  PointGp point;
  point.values = {1, 2, 3, 4, 5};
  auto expand = [](std::string_view text, const PointGp* from) {
    return Expand_Label_Template(text, kSecondaryY, 9, from, [](AxisNumber axis, double value) {
      return fmt::format("{}@{}", value, +axis);
    });
  };
  EXPECT_EQ(expand("(a) $(v) $(x) $(y) $(y4) $(z).", &point), "(a) 9@2 1@0 2@2 5@2 .");
  EXPECT_EQ(expand("$(v) at $(x) end", nullptr), "9@2 at ");
  EXPECT_EQ(expand("open $(v", nullptr), "open $(v");
}

// Clearing empties the list to be applied, not the titles in force. The second round has an empty
// first title and no third, so only B is replaced.
TEST(ChartLabels, AnEmptyOrMissingTitleKeepsTheFormerOne) {
  ChartModel model;
  for (const char* title : {"A", "B", "C"}) model.AddTitle(title);
  model.ApplyTitles();
  model.ClearTitles();
  for (const char* title : {"", "X"}) model.AddTitle(title);
  model.ApplyTitles();
  EXPECT_THAT(model.Titles(), ElementsAre("A", "X", "C"));
}

// Builds count nodes, step days apart, and returns the text of their labels. A pointCount above
// count makes the axis share its width among more points than there are nodes, which leaves each
// of them less room.
std::vector<std::string> Date_Labels(const ChartAxis& axis, double first, double step, size_t count,
                                     int width, size_t pointCount = 0) {
  PointList nodes;
  for (size_t i = 0; i < count; ++i) {
    auto node = std::make_unique<PointGp>();
    node->labelDate = node->values[kX] = *Value_To_Ole_Date(DateTime, first, kBase) + i * step;
    nodes.Insert(std::move(node));
  }
  auto format = [](double date, std::string_view pattern) {
    return fmt::format("{} {:.0f}", pattern, Ole_Date_To_Value(DateTime, date));
  };
  std::vector<std::string> texts;
  for (const DateLabel& label :
       Compute_Date_Labels(nodes, {0, count, std::max(count, pointCount), width}, axis, format)) {
    texts.push_back(label.text);
  }
  return texts;
}

// Each label shows only what has changed: the first label in December names its month, the first
// of January its year, the rest the day. By the hour, the first point and the first after midnight
// also carry the day.
TEST(ChartLabels, DatesShowWhatHasChanged) {
  EXPECT_THAT(Setup_Label_Formats("dd/MM/yyyy HH:mm"),
              ElementsAre("HH:mm", "dd/MM/yyyy HH:mm", "dd", "d/MM", "M/yyyy"));
  EXPECT_THAT(Date_Labels({.valueType = Date}, 20231128000000, 1, 50, 490),
              ElementsAre("MMM-d 20231201000000", "d 20231215000000", "d 20231223000000",
                          "yyyy-MMM 20240101000000", "d 20240115000000"));
  EXPECT_THAT(Date_Labels({.valueType = DateTime}, 20231128220000, 1.0 / 24, 4, 700),
              ElementsAre("d HH:mm 20231128220000", "HH:mm 20231128230000",
                          "d HH:mm 20231129000000", "HH:mm 20231129010000"));
}

// The ten nodes share the axis with 490 more places, so at a width of 300 each has 0.6 of a unit,
// and at 0 none. The label at 19:00, the last node, must come out all the same.
TEST(ChartLabels, TheLastCandleGetsItsLabelHoweverNarrowTheAxis) {
  for (int width : {300, 0}) {
    const auto labels = Date_Labels({.valueType = DateTime, .labelsLastPoint = true},
                                    20231128100000, 1.0 / 24, 10, width, 500);
    EXPECT_THAT(labels.back(), testing::EndsWith("20231128190000"));
  }
}

// Names may lack their extension and differ in case, so p finds P.XML. The model file m names the
// same three files as "a,p,c.xml", hence Unchanged.
TEST(ChartAppearance, ComesFromTheNamedFilesOrStaysAsItWas) {
  test::Write_File("charts/a.xml", "<Appearance Background='#102030' Unknown='1'/>");
  test::Write_File("charts/P.XML", "<Palette><Entry Color='#FF0000'/><Entry Color='x'/></Palette>");
  test::Write_File("charts/c.xml",
                   "<Content><Series Style='CXTPChartBarSeriesStyle' Diagram='9'/></Content>");
  test::Write_File("charts/m.xml",
                   "<Model AppearanceFile='a' PaletteFile='p' ContentFile='c.xml'/>");
  test::Write_File("charts/broken.xml", "<Content><Series");
  ChartModel model;
  model.SetBaseDirectory("charts");
  EXPECT_EQ(model.LoadAppearance(""), AppearanceLoad::Applied);
  EXPECT_EQ(model.LoadAppearance("m"), AppearanceLoad::Applied);
  EXPECT_EQ(model.LoadAppearance("a,p,c.xml"), AppearanceLoad::Unchanged);
  // One bad name fails the whole list, even behind a good one. "a,broken" comes twice because a
  // failed list must not be remembered and reported as Unchanged the second time.
  for (const char* bad :
       {"missing", "broken", "missing,c", "a,missing,c", "a,broken", "a,broken"}) {
    EXPECT_EQ(model.LoadAppearance(bad), AppearanceLoad::Failed) << bad;
  }
  model.SetSeriesCount(2);
  // All of this still comes from m, after six failed loads. The palette has one usable colour, so
  // the second series gets it too, and diagram 9 is held to the third pane.
  EXPECT_EQ(model.Colours().background, Rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(model.SeriesColour(1), Rgb(255, 0, 0));
  EXPECT_EQ(model.Series(0).styleCode, ChartStyleCode::Bar);
  EXPECT_EQ(model.GetPaneCount(), 3);
}

}  // namespace
}  // namespace kiv::chart
