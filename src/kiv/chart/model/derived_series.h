// Volumes and moving averages: one point for each node of a source, under that node's key.
#pragma once

#include "kiv/chart/model/series.h"

namespace kiv::chart {

// Volumes are multiplied by `scale`. A source without candles has a volume of 0.
void Build_Derived_Series(ChartSeriesSlot& derived, const ChartSeriesSlot& source, double scale);

// Computes again only the points that the change can reach.
void Update_Derived_Series(ChartSeriesSlot& derived, const ChartSeriesSlot& source,
                           const NodeChange& change, double scale);

}  // namespace kiv::chart
