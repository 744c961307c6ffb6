// The program's styles, resolved into a chart's colours. Resolving can run program code.
#pragma once

#include "kiv/chart/model/chart_model.h"

namespace kiv::chart {

// Replaces the colours that the style or the colour scheme gives. Answers the pen of the crosshair
// and of constant lines, if they give one.
std::optional<Pen> Apply_Chart_Style(const CodeRef& style, ChartColours& colours);

void Apply_Series_Style(const CodeRef& style, ChartSeriesSlot& series);

LineStyle Resolve_Line_Style(const CodeRef& style, std::optional<Pen> chartPen);

}  // namespace kiv::chart
