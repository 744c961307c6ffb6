// What follows the mouse over a pane: the crosshair with its labels, and the nearest point of each
// series that has a cursor-event line.
#pragma once

#include "kiv/chart/scene.h"

namespace kiv::chart {

struct TrackedNode {
  ScenePoint point;
  // X and Y, both empty for a mirror; with four values also the open, the high and the low.
  std::vector<std::string> texts;
};

struct CrosshairLabel {
  QString text;
  QRectF box;
};

// Good as long as its scene.
struct Tracking {
  const PaneView* pane = nullptr;  // null when nothing tracks the mouse there
  QPointF at;
  std::vector<QLineF> lines;
  std::vector<CrosshairLabel> labels;
  std::vector<QRectF> covered;  // the axes' own labels that those would cut into
  std::vector<TrackedNode> nodes;
};

// The series' first such line, or null.
const ChartCalcLine* Cursor_Line_Of(const ChartSeriesSlot& series);

// `under` is the point at the mouse, which its series then takes instead of the nearest.
Tracking Track_Crosshair(const Scene& scene, QPointF at, std::optional<ScenePoint> under);

void Draw_Tracking_Overlay(QPainter& painter, const Scene& scene, const Tracking& tracking,
                           const Pen& pen);

}  // namespace kiv::chart
