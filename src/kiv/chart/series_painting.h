#pragma once

#include "kiv/chart/scene.h"

namespace kiv::chart {

// Clipped to the pane's plot. The cost depends on the plot's size, not on the number of points.
void Paint_Series(QPainter& painter, const ChartModel& model, const PaneView& pane,
                  const SeriesView& view);

}  // namespace kiv::chart
