// The nodes that a series' calculated lines single out.
#pragma once

#include "kiv/chart/model/series.h"

namespace kiv::chart {

// Finds all peaks and valleys anew.
void Recalc_Calc_Lines(ChartSeriesSlot& series);

// Looks only at the four nodes on each side of the change.
void Update_Calc_Line_Marks(ChartSeriesSlot& series, const NodeChange& change);

// The last of the series' lines that marks the node, or null.
const ChartCalcLine* Mark_Of(const ChartSeriesSlot& series, size_t index);

}  // namespace kiv::chart
