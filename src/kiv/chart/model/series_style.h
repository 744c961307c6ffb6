// The ways in which a series can be drawn.
#pragma once

#include <string_view>

namespace kiv::chart {

enum class ChartStyleCode {
  Point,
  Spline,
  Line,
  Bar,
  RangeBar,
  SplineArea,
  StepLine,
  Bubble,
  Pie,
  RangeSplineArea,
  Area,
  StackedArea,
  HighLow,
  CandleStick,
  CandleSimple,
  Funnel,
  FastLine,
  ScatterLine,
  Pyramid,
  RadarPoint,
  RadarLine,
  RadarArea,
  RadarSplineArea,
  Gantt,
  StackedSplineArea,
  StepArea,
  StackedBar,
  Other,
};

enum class StyleFamily {
  Points,
  Bubbles,
  Line,
  Area,
  Bars,
  HighLow,
  Candles,
  Pie,
  Funnel,
  Pyramid
};
enum class Curve { Straight, Spline, Step };

struct StyleTraits {
  std::string_view name;
  StyleFamily family;
  Curve curve = Curve::Straight;
  bool stacked = false;
  bool ranged = false;  // from Y1 to Y2
  bool radar = false;

  bool HasFourValues() const {
    return family == StyleFamily::HighLow || family == StyleFamily::Candles;
  }
  // Each point is a share of a whole, in a colour of its own.
  bool ShowsShares() const { return family >= StyleFamily::Pie; }
  bool HasAxes() const { return !radar && !ShowsShares(); }
};

const StyleTraits& Traits_Of(ChartStyleCode style);

// By its name, such as "Bar", or by its class name, "CXTPChartBarSeriesStyle".
ChartStyleCode Style_Named(std::string_view name);

}  // namespace kiv::chart
