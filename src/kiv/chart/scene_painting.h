#pragma once

#include "kiv/chart/scene.h"

namespace kiv::chart {

// All but what follows the mouse.
void Paint_Scene(QPainter& painter, const Scene& scene);

}  // namespace kiv::chart
