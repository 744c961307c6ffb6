/*
 * Checks what a chart keeps for its series as points are added, changed, hidden and removed. The
 * first series takes the records; candles, volumes, averages, marks and lines are derived from it.
 * Most tests publish points one at a time and compare the resulting columns with numbers worked
 * out by hand. A recurring rule is that such live updates must leave the same state as building
 * all series anew, so several tests repeat their checks after RebuildSeries.
 */
#include <gmock/gmock.h>

#include <random>

#include "kiv/chart/model/lines.h"
#include "kiv/chart/model/marks.h"

namespace kiv::chart {
namespace {

using enum ChartSeriesKind;
using testing::ElementsAre;
using testing::IsEmpty;

// The three lowest bits: a point brings its X, one price and a volume.
constexpr ValueMask kPriceAndVolume = 0x07;

// Gives the tests short ways to publish points and read results. All series get the same mask and
// a period of 3, so an average needs three values before it has a node.
class Chart : public ChartModel {
 public:
  explicit Chart(const std::vector<ChartSeriesKind>& kinds, ValueMask mask = kPriceAndVolume) {
    SetSeriesCount(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) {
      Series(i).kind = kinds[i];
      Series(i).valueMask = mask;
      Series(i).period = 3;
    }
  }

  // Adding stores the record, and the update then carries it into the series and those derived
  // from it, without a rebuild.
  void Publish(PointKey key, const PointValues& values, size_t series = 0, bool hidden = false) {
    AddPoint(series, values, key, hidden);
    UpdatePoint(series, key);
  }
  void PublishLine(const std::vector<double>& values) {
    for (size_t i = 0; i < values.size(); ++i) Publish(i, {1.0 * i, values[i]});
  }
  std::vector<double> Column(size_t series, ValueIndex value) const {
    std::vector<double> column;
    const PointList& nodes = Series(series).Nodes();
    for (size_t i = 0; i < nodes.size(); ++i) column.push_back(nodes[i].values[value]);
    return column;
  }
  std::vector<size_t> Marked() const {
    std::vector<size_t> marked;
    for (size_t i = 0; i < Series(0).Nodes().size(); ++i) {
      if (Mark_Of(Series(0), i)) marked.push_back(i);
    }
    return marked;
  }
};

// The key is the same number as Y. Points with equal X keep their order of arrival, so 3 stands
// before 4. The hidden 99 and the point without a Y appear in neither the column nor the maximum.
TEST(ChartPoints, AreSortedAndCountedBeyondSixteenBits) {
  Chart chart({Plain});
  for (const auto& [x, y] : {std::pair{3, 1}, {1, 2}, {2, 3}, {2, 4}})
    chart.Publish(y, {1.0 * x, 1.0 * y});
  chart.Publish(5, {2, 99}, 0, true);
  chart.Publish(6, {2, NAN});
  EXPECT_THAT(chart.Column(0, kY1), ElementsAre(2, 3, 4, 1));
  EXPECT_EQ(chart.Series(0).GetStatistics().Max(kY1), 4);
  EXPECT_TRUE(chart.RemovePoint(0, 5));
  EXPECT_FALSE(chart.RemovePoint(0, 5));
  EXPECT_FALSE(chart.UpdatePoint(0, 77));

  // The loop adds 69,996 points to the four visible ones, which makes 70,000: more than 16 bits
  // can count, and without the point that has no Y.
  for (int i = 10; i < 70'006; ++i) chart.AddPoint(0, {1.0 * i, 1}, i);
  EXPECT_EQ(chart.Series(0).GetStatistics().count, 70'000);
}

// Four points and a period of 3 give two averages, over points 1 to 3 and 2 to 4. Each takes the
// key of its last point, so 14 leads back to record 14 of the first series.
TEST(ChartPoints, WhatIsMadeFromThemStandsForTheirRecords) {
  Chart chart({Plain, SimpleAverage, Volume}, kFiveValues);
  chart.RebuildSeries();
  for (int i = 1; i <= 4; ++i) chart.Publish(10 + i, {1.0 * i, 1, 2, 3, 4.0 * i});
  ASSERT_EQ(chart.Series(1).Nodes().size(), 2);
  EXPECT_EQ(chart.RecordOf({1, 14}), (PointRef{0, 14}));
  EXPECT_EQ(chart.RecordOf({2, 11}), (PointRef{0, 11}));
  EXPECT_EQ(chart.RecordOf({0, 12}), (PointRef{0, 12}));
}

// Nine points have no whole tenth to skip, so 900 counts. The tenth point makes it one: the range
// becomes 1 to 21, and a margin of 0.5 gives 21.5.
TEST(ChartPoints, TheFirstTenthCanStayOutOfTheRange) {
  Chart chart({Plain}, kTwoValues);
  chart.SetSkipFirstPoints(0, true);
  chart.PublishLine({900, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(chart.YAxisOf(0).dataMax, 900);
  chart.Publish(9, {9, 21});
  EXPECT_DOUBLE_EQ(chart.YAxisOf(0).view->high, 21.5);
  EXPECT_EQ(chart.Series(0).Nodes().size(), 10) << "it is still drawn";
  EXPECT_FALSE(chart.YAxisOf(0).SetAxisRangeValue(RangeValue::MarginPercent, 50));
}

// A candle holds the points after its start up to and including its end, so X 20 belongs to the
// candle at 10. That one opens with 7 (X 12), closes with 6 (X 20) and has the volume 2 + 4 + 8 =
// 14. The average of the closes is (6 + 3 + 9) / 3 = 6, and the exponential one lies halfway from
// there to the last close: 7.5. The hidden point counts nowhere.
TEST(ChartCandles, FollowTimeNotTheOrderOfArrival) {
  Chart chart({Candles, Volume, SimpleAverage, ExponentialAverage});
  chart.Series(0).bucketOrigin = 10;
  chart.Series(0).bucketWidth = 10;
  chart.RebuildSeries();
  chart.Publish(1, {35, 9, 1});
  chart.Publish(2, {15, 5, 2});
  chart.Publish(3, {12, 7, 4});
  chart.Publish(4, {20, 6, 8});  // on the edge
  chart.Publish(5, {25, 3, 16});
  chart.Publish(6, {26, 99, 32}, 0, true);
  // The first pass sees what the updates left, the later ones what a rebuild makes of the same
  // records.
  for (int pass = 0; pass < 3; ++pass, chart.RebuildSeries()) {
    EXPECT_THAT(chart.Column(0, kX), ElementsAre(10, 20, 30));
    EXPECT_THAT(chart.Column(0, kOpen), ElementsAre(7, 3, 9));
    EXPECT_THAT(chart.Column(0, kClose), ElementsAre(6, 3, 9));
    EXPECT_THAT(chart.Column(0, kLow), ElementsAre(5, 3, 9));
    EXPECT_THAT(chart.Column(1, kY1), ElementsAre(14, 16, 1));
    EXPECT_THAT(chart.Column(1, kY2), ElementsAre(2, 0, 1));
    EXPECT_THAT(chart.Column(2, kY1), ElementsAre(6));
    EXPECT_THAT(chart.Column(3, kY1), ElementsAre(7.5));
  }
  // A candle is known by its last record in time, here the one at X 20 with key 4, not by the last
  // to arrive.
  EXPECT_EQ(chart.RecordOf({1, 0}), (PointRef{0, 4}));

  // The candle at 20 had only this record and goes with it. Two candles are left, too few for an
  // average over three.
  chart.RemovePoint(0, 5);
  EXPECT_THAT(chart.Column(1, kY1), ElementsAre(14, 1)) << "the point on the edge counts once";
  EXPECT_THAT(chart.Column(2, kY1), IsEmpty());

  // Trades before the origin join the first candle, the earliest of them giving its open.
  chart.Publish(7, {5, 8, 64});
  chart.Publish(8, {3, 2, 128});
  for (int pass = 0; pass < 2; ++pass, chart.RebuildSeries()) {
    EXPECT_THAT(chart.Column(0, kX), ElementsAre(10, 30));
    EXPECT_THAT(chart.Column(0, kOpen), ElementsAre(2, 9));
    EXPECT_THAT(chart.Column(0, kLow), ElementsAre(2, 9));
    // The early trades add 64 and 128 to the 14 already there: 206.
    EXPECT_THAT(chart.Column(1, kY1), ElementsAre(206, 1));
  }
}

// The closes are 5, 1 and 5, so the second volume is falling and the third rising, while the first
// has no candle before it to compare with. A colour of the series' own overrides all three.
TEST(ChartCandles, AVolumeFollowsTheirDirectionUnlessItsStyleGivesAColour) {
  Chart chart({Candles, Volume});
  chart.Series(0).bucketWidth = 10;
  chart.RebuildSeries();
  for (int i = 0; i < 3; ++i) chart.Publish(i, {10.0 * i + 5, i == 1 ? 1.0 : 5.0, 1});
  ASSERT_THAT(chart.Column(1, kY2), ElementsAre(kFirstVolume, kFalling, kRising));
  const ChartColours& colours = chart.Colours();
  EXPECT_EQ(chart.NodeColour(1, 1), colours.falling);
  EXPECT_EQ(chart.NodeColour(1, 2), colours.rising);

  chart.Series(1).colour = Rgb(1, 2, 3);
  for (size_t node = 0; node < 3; ++node) EXPECT_EQ(chart.NodeColour(1, node), Rgb(1, 2, 3));
  EXPECT_EQ(chart.SeriesColour(1), Rgb(1, 2, 3));
}

// The integer division gives X 1, 2, 2 and 301. Live, each distinct X has its own candle; the
// rebuild then settles on a width that joins the first three points, whose high is 3, and leaves
// 301 alone.
TEST(ChartCandles, WithoutAWidthEachXIsOneUntilTheNextRebuild) {
  Chart chart({Candles});
  chart.RebuildSeries();
  for (int i : {1, 2, 3, 4}) chart.Publish(i, {i == 4 ? 301.0 : i / 2 + 1.0, 1.0 * i});
  EXPECT_THAT(chart.Column(0, kX), ElementsAre(1, 2, 301));
  chart.RebuildSeries();
  EXPECT_THAT(chart.Column(0, kHigh), ElementsAre(3, 4));
}

// Compares live updates with a rebuild over a thousand random changes. The generator has its
// default seed, so every run makes the same sequence and a failing step can be repeated. The
// comparison is exact, so updates may not gather rounding errors that a rebuild would not have.
TEST(ChartUpdates, AnyRunOfChangesEndsAsARebuildDoes) {
  for (const ChartSeriesKind kind : {Candles, Plain}) {
    Chart chart({kind, Volume, SimpleAverage, ExponentialAverage},
                kind == Plain ? kFiveValues : kPriceAndVolume);
    chart.Series(0).bucketOrigin = 1;
    chart.Series(0).bucketWidth = 10;
    chart.RebuildSeries();
    auto state = [&] {
      std::vector<std::vector<double>> columns;
      for (ValueIndex value : kAllValues) {
        for (size_t series = 0; series < 4; ++series)
          columns.push_back(chart.Column(series, value));
        const Statistics& statistics = chart.Series(0).GetStatistics();
        columns.push_back({statistics.Min(value), statistics.Max(value), statistics.Mean(value)});
      }
      const PointList& nodes = chart.Series(0).Nodes();
      // Asks for the extremes of the last two thirds, so that searches over part of the nodes are
      // compared too, not only totals.
      const Range extremes = nodes.Extremes(nodes.size() / 3, nodes.size(), kLow, kHigh);
      columns.push_back({extremes.low, extremes.high});
      return columns;
    };
    std::mt19937 random;
    auto pick = [&](int count) { return static_cast<double>(random() % count); };
    for (int step = 1; step <= 1000; ++step) {
      // Only 40 keys are drawn, so most steps meet a point that exists. It is removed, and about
      // half the time published again with new values; a missing one is always published.
      const auto key = static_cast<PointKey>(pick(40));
      if (!chart.RemovePoint(0, key) || pick(2) == 0) {
        chart.Publish(key, {pick(200) - 8.5, pick(7) - 3, pick(50), pick(9), pick(5) - 2}, 0,
                      pick(9) == 0);
      }
      // Must be read before the rebuild, which would replace what the updates left. It is read at
      // every step, although only every tenth is compared.
      const auto live = state();
      if (step % 10 != 0) continue;
      chart.RebuildSeries();
      ASSERT_EQ(live, state()) << "at step " << step;
    }
  }
}

// A window of the whole period would make this take minutes.
TEST(ChartUpdates, ALongAverageSlidesAlongItsCloses) {
  constexpr int kPeriod = 2000;
  Chart chart({Plain, SimpleAverage}, kFiveValues);
  chart.Series(1).period = kPeriod;
  for (int i = 0; i < 100'000; ++i) chart.AddPoint(0, {1.0 * i, 1, 2, 3, 4.0 + i % 7}, i);
  chart.RebuildSeries();
  for (int i = 100'000; i < 100'050; ++i) chart.Publish(i, {1.0 * i, 1, 2, 3, 1.0 * (i % 5)});

  // Each entry is the total of all closes before it, so the difference of two entries kPeriod
  // apart is the sum of one window. The closes are whole numbers, which keeps the sums exact and
  // allows an exact comparison.
  std::vector<double> sums{0};
  for (double close : chart.Column(0, kClose)) sums.push_back(sums.back() + close);
  std::vector<double> averages;
  for (size_t end = kPeriod; end < sums.size(); ++end) {
    averages.push_back((sums[end] - sums[end - kPeriod]) / kPeriod);
  }
  EXPECT_EQ(chart.Column(1, kY1), averages);
}

// Each series gets a node of value 0 for a date that only the other has, so both have the same
// positions. These fillers stay out of the statistics: the minimum of the second series is 20, not
// 0.
TEST(ChartUpdates, SeriesOnOneDateAxisMirrorEachOthersDates) {
  Chart chart({Plain, Plain}, kTwoValues);
  chart.XAxisOf(0).valueType = ChartValueType::Date;
  chart.AddPoint(0, {20240101, 10}, 1);
  chart.AddPoint(1, {20240102, 20}, 1);
  chart.RebuildSeries();
  EXPECT_THAT(chart.Column(0, kY1), ElementsAre(10, 0));
  EXPECT_THAT(chart.Column(1, kY1), ElementsAre(0, 20));
  EXPECT_EQ(chart.Series(1).GetStatistics().Min(kY1), 20);

  // The real value takes the place of the filler for 1 January. When the first series then loses
  // its own point there, a filler remains, because the second still has that date.
  chart.Publish(2, {20240101, 15}, 1);
  EXPECT_THAT(chart.Column(1, kY1), ElementsAre(15, 20));
  chart.RemovePoint(0, 1);
  EXPECT_THAT(chart.Column(0, kY1), ElementsAre(0, 0));
  // Now neither series has a record on 2 January, so the date disappears from both.
  chart.RemovePoint(1, 1);
  EXPECT_THAT(chart.Column(0, kY1), ElementsAre(0));
  EXPECT_THAT(chart.Column(1, kY1), ElementsAre(15));
}

// The first line climbs six steps to 7 and falls six. The second climbs only five, the third falls
// only five, and neither gets a mark. The values are negated after the first kind, so the same
// shapes are then tested as valleys.
TEST(ChartMarks, APeakNeedsItsSlopes) {
  const std::pair<std::vector<double>, std::vector<size_t>> cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 2}, {6}},
      {{2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 2}, {}},
      {{1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 3}, {}}};
  for (auto [values, marked] : cases) {
    for (const CalcLineKind kind : {CalcLineKind::Peaks, CalcLineKind::Valleys}) {
      Chart chart({Plain}, kTwoValues);
      chart.Series(0).calcLines = {{.kind = kind}};
      chart.PublishLine(values);
      chart.RebuildSeries();
      EXPECT_EQ(chart.Marked(), marked);
      for (double& value : values) value = -value;
    }
  }
}

// The point at X 4.5 goes in after the fifth node and becomes the peak at index 5, with the last
// point at 9. The next one, higher still, moves both marks by one, and removing it must bring them
// back.
TEST(ChartMarks, MoveWithThePoints) {
  Chart chart({Plain}, kTwoValues);
  chart.Series(0).calcLines = {{.kind = CalcLineKind::Peaks}, {.kind = CalcLineKind::LastPoint}};
  chart.PublishLine({1, 2, 3, 4, 5, 4, 3, 2, 1});
  chart.Publish(20, {4.5, 6});
  EXPECT_THAT(chart.Marked(), ElementsAre(5, 9));
  chart.Publish(21, {4.7, 7});
  EXPECT_THAT(chart.Marked(), ElementsAre(6, 10));
  chart.RemovePoint(0, 21);
  EXPECT_THAT(chart.Marked(), ElementsAre(5, 9));
}

// The five kinds give, in turn, the highest, lowest, mean, first and last value: 9, 3, 24 / 4 = 6,
// 5 and 7. A series without points gives no lines.
TEST(ChartLines, FollowTheSeries) {
  Chart chart({Plain}, kTwoValues);
  for (int kind = 1; kind <= 5; ++kind) {
    chart.Series(0).constantLines.push_back({.number = kind, .kind = LineKind{kind}});
  }
  auto values = [&] {
    std::vector<double> found;
    for (const PlacedLine& line : Lines_On_Axis(chart, 0, kAxisY)) found.push_back(line.value);
    return found;
  };
  EXPECT_THAT(values(), IsEmpty());
  chart.PublishLine({5, 3, 9, 7});
  EXPECT_THAT(values(), ElementsAre(9, 3, 6, 5, 7));
  // Removing the 9 and adding a 1 in front leaves 1, 5, 3, 7. The first value is now the one with
  // the lowest X, not the earliest to arrive.
  chart.RemovePoint(0, 2);
  chart.Publish(9, {-1, 1});
  EXPECT_THAT(values(), ElementsAre(7, 1, 4, 1, 7));
}

}  // namespace
}  // namespace kiv::chart
