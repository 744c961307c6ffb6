// Whether a date and time axis labels its points by the hour or by the day hangs on how many days
// of the year they fall on, which a leap year moves by one from the first of March.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "kiv/chart/model/date_labels.h"

namespace kiv::chart {
namespace {

using testing::ElementsAreArray;

constexpr DateParts kBase{2024, 2, 28};
constexpr int kWideAxis = 700;  // room for a label at every point

// The pattern of each label, in the order of the points.
std::vector<std::string> Label_Patterns(const std::vector<double>& moments) {
  PointList nodes;
  for (const double moment : moments) {
    auto node = std::make_unique<PointGp>();
    node->labelDate = node->values[kX] =
        *Value_To_Ole_Date(ChartValueType::DateTime, moment, kBase);
    nodes.Insert(std::move(node));
  }
  const auto format = [](double date, std::string_view pattern) {
    return fmt::format("{}|{:.0f}", pattern, Ole_Date_To_Value(ChartValueType::DateTime, date));
  };
  const ChartAxis axis{.valueType = ChartValueType::DateTime};
  std::vector<std::string> patterns;
  for (const DateLabel& label :
       Compute_Date_Labels(nodes, {0, nodes.size(), nodes.size(), kWideAxis}, axis, format)) {
    patterns.push_back(label.text.substr(0, label.text.find('|')));
  }
  return patterns;
}

// Points over four days or more are labelled by the day once they fall on more than four days of
// the year (1 to 366), and by the hour and day while they fall on four at most. On five points of
// a wide axis, the hour and day ("d HH:mm") labels every point that starts a new day; by the day,
// the first point is "MMM-d" (or "d" after the 26th), the start of a month "MMM-d", the rest "d".
TEST(DateAxisDays, TheDaysCountedAreDaysOfTheYear) {
  const std::string hourly = "d HH:mm";
  const struct {
    std::vector<double> moments;
    std::vector<std::string> patterns;
  } cases[] = {
      // 5 March 2023 is day 64, as 4 March 2024 is: four days of the year on five dates.
      {{20230305120000, 20230306120000, 20230307120000, 20240304120000, 20240308120000},
       {hourly, hourly, hourly, hourly, hourly}},
      // 1 March 2023 and 29 February 2024 are both day 60.
      {{20230301120000, 20230302120000, 20230303120000, 20240229120000, 20240304120000},
       {hourly, hourly, hourly, hourly, hourly}},
      // Five days of the year over exactly four days, across the leap day.
      {{20240227120000, 20240228120000, 20240229120000, 20240301120000, 20240302120000},
       {"d", "d", "d", "MMM-d", "d"}},
      // The same days within less than four days.
      {{20240227120000, 20240228120000, 20240229120000, 20240301120000, 20240302093600},
       {hourly, hourly, hourly, hourly, hourly}},
      {{20240301120000, 20240302120000, 20240303120000, 20240304120000, 20240305120000},
       {"MMM-d", "d", "d", "d", "d"}},
  };
  for (const auto& [moments, patterns] : cases) {
    EXPECT_THAT(Label_Patterns(moments), ElementsAreArray(patterns))
        << fmt::format("{:.0f}", moments.front());
  }
}

}  // namespace
}  // namespace kiv::chart
