// Values as a chart writes them, in Windows-1252.
#pragma once

#include "kiv/chart/model/axis.h"

namespace kiv::chart {

// With the month names of the run-time's language. Empty for what is no date.
std::string Format_Date(double date, std::string_view pattern);

// By the axis' format, or the usual one for its type.
std::string Format_Axis_Value(const ChartAxis& axis, double value);

// The run-time's, which edit pictures use too.
Separators Usual_Separators();

}  // namespace kiv::chart
