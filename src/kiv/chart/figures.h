// The styles without axes: pies, funnels, pyramids and radars.
#pragma once

#include "kiv/chart/scene.h"

namespace kiv::chart {

void Lay_Out_Figures(const Scene& scene, PaneView& pane);
void Paint_Figures(QPainter& painter, const Scene& scene, const PaneView& pane);

}  // namespace kiv::chart
