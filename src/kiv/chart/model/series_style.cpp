/*
 * Keeps one fixed row of drawing traits for each chart style and looks it up from either side: by
 * code or by name. A row's place in the table is the numeric value of its code, and both lookups
 * count on that. A new style therefore goes to the same place in the enum and in the table.
 */
#include "kiv/chart/model/series_style.h"

#include <algorithm>
#include <array>

namespace kiv::chart {
namespace {

using enum StyleFamily;

// In the order of ChartStyleCode.
constexpr auto kStyles = std::to_array<StyleTraits>({
    {"Point", Points},
    {"Spline", Line, Curve::Spline},
    {"Line", Line},
    {"Bar", Bars},
    {.name = "RangeBar", .family = Bars, .ranged = true},
    {"SplineArea", Area, Curve::Spline},
    {"StepLine", Line, Curve::Step},
    {"Bubble", Bubbles},
    {"Pie", Pie},
    {.name = "RangeSplineArea", .family = Area, .curve = Curve::Spline, .ranged = true},
    {"Area", Area},
    {.name = "StackedArea", .family = Area, .stacked = true},
    {"HighLow", HighLow},
    {"CandleStick", Candles},
    {"CandleSimple", Candles},
    {"Funnel", Funnel},
    {"FastLine", Line},
    {"ScatterLine", Line},
    {"Pyramid", Pyramid},
    {.name = "RadarPoint", .family = Points, .radar = true},
    {.name = "RadarLine", .family = Line, .radar = true},
    {.name = "RadarArea", .family = Area, .radar = true},
    {.name = "RadarSplineArea", .family = Area, .curve = Curve::Spline, .radar = true},
    {.name = "Gantt", .family = Bars, .ranged = true},
    {.name = "StackedSplineArea", .family = Area, .curve = Curve::Spline, .stacked = true},
    {"StepArea", Area, Curve::Step},
    {.name = "StackedBar", .family = Bars, .stacked = true},
    {"", Line},
});
// Stops the build when a row is missing or extra, but two rows in the wrong order would still
// pass.
static_assert(kStyles.size() == static_cast<size_t>(ChartStyleCode::Other) + 1);

}  // namespace

const StyleTraits& Traits_Of(ChartStyleCode style) { return kStyles[static_cast<size_t>(style)]; }

// Prefix and suffix are cut off independently: "CXTPChartBarSeriesStyle" becomes "Bar", found at
// row 3. A name that no row has gives Other.
ChartStyleCode Style_Named(std::string_view name) {
  constexpr std::string_view kPrefix = "CXTPChart";
  constexpr std::string_view kSuffix = "SeriesStyle";
  if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  if (name.ends_with(kSuffix)) name.remove_suffix(kSuffix.size());
  const auto found = std::ranges::find(kStyles, name, &StyleTraits::name);
  if (found == kStyles.end()) return ChartStyleCode::Other;
  return static_cast<ChartStyleCode>(found - kStyles.begin());
}

}  // namespace kiv::chart
