// An axis as it is laid out: the stretch that it shows, and where.
//
// A *position* is a value, except on an X axis of dates or texts, where it counts categories.
#pragma once

#include <QString>
#include <map>

#include "kiv/chart/model/lines.h"

class QFontMetricsF;

namespace kiv::chart {

enum class Edge { Left, Right, Top, Bottom };

struct Tick {
  double position = 0;
  QString label;
};

struct LineView {
  PlacedLine placed;
  double position = 0;
  QString tag;      // on the axis
  QString caption;  // beside the line
};

struct AxisView {
  bool IsVertical() const { return edge == Edge::Left || edge == Edge::Right; }
  bool IsCategorical() const { return dates != nullptr || isText; }
  double Length() const { return std::abs(highPixel - lowPixel); }
  // Far outside the plot it is cut short, so that painting stays cheap.
  double ToPixel(double position) const;
  double FromPixel(double pixel) const;
  // A date between two categories lies between them.
  double PositionOf(double value) const;

  const ChartAxis* axis = nullptr;
  Edge edge = Edge::Bottom;
  bool used = false;
  bool labelled = false;  // not when the pane below shows the same axis
  Range range{0, 1};      // never without a span
  double lowPixel = 0;    // where range.low is
  double highPixel = 1;

  const PointList* dates = nullptr;  // the categories of a date axis
  bool isText = false;
  std::map<std::string, size_t, std::less<>> names;  // those of a text axis

  std::vector<Tick> ticks;
  std::vector<LineView> lines;
};

// The smallest of 1, 2 and 5 times a power of ten that is at least `least`.
double Round_Step(double least);

// Round numbers, times or dates, as many as can be read.
std::vector<Tick> Even_Ticks(const AxisView& view, const QFontMetricsF& metrics);

// Drops those outside the range, and those whose labels would touch an earlier one.
void Thin_Ticks(AxisView& view, const QFontMetricsF& metrics);

}  // namespace kiv::chart
