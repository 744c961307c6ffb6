// A date axis lays its labels out again only when what they were chosen for has changed enough.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <chrono>

#include "kiv/chart/model/chart_model.h"

namespace kiv::chart {
namespace {

constexpr int kWidth = 700;

std::string Pattern_And_Date(double date, std::string_view pattern) {
  return fmt::format("{}|{}", pattern, date);
}

// The program's value of a date, YYYYMMDD, some days after 1 January 2024.
double Date_Value(int days) {
  using namespace std::chrono;
  // Counting in days carries into the next month: 31 gives 20240201, where adding 31 to the number
  // 20240101 would give no date at all.
  const year_month_day date(sys_days(2024y / January / 1) + std::chrono::days(days));
  return static_cast<int>(date.year()) * 10000 + static_cast<unsigned>(date.month()) * 100 +
         static_cast<unsigned>(date.day());
}

// A chart with one point a day. The next day's number is also the Y value, and one more than it is
// the key, so dates and keys never repeat.
class DateChart : public ChartModel {
 public:
  explicit DateChart(int days = 100) {
    SetSeriesCount(1);
    Series(0).valueMask = kTwoValues;
    XAxisOf(0).valueType = ChartValueType::Date;
    // The first points are added in bulk and built once; AddDays updates the series point by point
    // instead, as a running chart does.
    for (; next_ < days; ++next_) AddPoint(0, {Date_Value(next_), 1.0 * next_}, next_ + 1);
    RebuildSeries();
  }

  void AddDays(int count) {
    // The end is fixed before the loop, since next_ moves with every point.
    for (const int last = next_ + count; next_ < last; ++next_) {
      AddPoint(0, {Date_Value(next_), 1.0 * next_}, next_ + 1);
      UpdatePoint(0, next_ + 1);
    }
  }
  bool Relabel(int width = kWidth) { return RelabelTimeAxes(width, Pattern_And_Date); }

 private:
  int next_ = 0;
};

// A refused layout does not restart the count: 1, then 3, then 1 more day make five since the
// layout that was done, although five are less than a tenth of 105. A layout that is done does
// restart it.
TEST(DateAxisLayout, ComesAgainForFivePointsMoreOrATenthOrAnotherWidth) {
  DateChart chart;
  ASSERT_TRUE(chart.Relabel());
  EXPECT_FALSE(chart.Relabel());
  chart.AddDays(1);
  EXPECT_FALSE(chart.Relabel());
  chart.AddDays(3);
  EXPECT_FALSE(chart.Relabel());
  chart.AddDays(1);  // five since the last layout
  EXPECT_TRUE(chart.Relabel());
  EXPECT_FALSE(chart.Relabel());
  EXPECT_TRUE(chart.Relabel(kWidth + 1));
  EXPECT_FALSE(chart.Relabel(kWidth + 1));

  DateChart small(18);
  ASSERT_TRUE(small.Relabel());
  small.AddDays(1);
  EXPECT_FALSE(small.Relabel());
  small.AddDays(1);  // two of 20 are a tenth
  EXPECT_TRUE(small.Relabel());
}

// With labelsLastPoint set, a single new point is enough, where the plain axis above waits for
// five.
TEST(DateAxisLayout, ComesAgainForEveryNewLastPointThatMustShowItsLabel) {
  DateChart chart;
  chart.XAxisOf(0).labelsLastPoint = true;
  ASSERT_TRUE(chart.Relabel());
  EXPECT_FALSE(chart.Relabel());
  chart.AddDays(1);
  EXPECT_TRUE(chart.Relabel());
  const auto& labels = chart.XAxisOf(0).dateLabels.labels;
  ASSERT_FALSE(labels.empty());
  // The new label must stand at the new last point, not where the former last one was.
  EXPECT_EQ(labels.back().x, chart.Series(0).Nodes().back().X());
}

}  // namespace
}  // namespace kiv::chart
