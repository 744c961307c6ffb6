// Where a chart's constant lines stand at present, and the templates of their labels.
#pragma once

#include <functional>

#include "kiv/chart/model/chart_model.h"

namespace kiv::chart {

// Good until the model changes.
struct PlacedLine {
  const ChartConstantLine* line = nullptr;
  double value = 0;
  const PointGp* point = nullptr;  // that gave the value
  std::optional<Colour> colour;    // over the line's own
};

// The shown lines of an axis and of the series on it, by their numbers.
std::vector<PlacedLine> Lines_On_Axis(const ChartModel& model, size_t pane, AxisNumber axis);

using AxisFormatter = std::function<std::string(AxisNumber axis, double value)>;

// Replaces $(v) by the value, and $(x), $(y) and $(y1) to $(y4) by those of the point. Without a
// point the text ends before them.
std::string Expand_Label_Template(std::string_view text, AxisNumber axis, double value,
                                  const PointGp* point, const AxisFormatter& format);

}  // namespace kiv::chart
