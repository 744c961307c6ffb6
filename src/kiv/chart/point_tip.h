#pragma once

#include "kiv/chart/scene.h"

namespace kiv::chart {

// Rich text: a table of open, high, low and close, or "(X, Y)".
QString Build_Point_Tooltip(const Scene& scene, ScenePoint point);

}  // namespace kiv::chart
