// A series as it is laid out on two axes. Its geometry is in pixels *along* X and *across* it,
// which a rotated pane exchanges.
#pragma once

#include <QRectF>

#include "kiv/chart/axis_view.h"

namespace kiv::chart {

struct Stretch {
  size_t first = 0;
  size_t end = 0;

  size_t size() const { return end - first; }
};

struct SeriesView {
  const PointList& Nodes() const { return series->Nodes(); }
  StyleFamily Family() const;
  // Bars and candles take room along X.
  bool HasBodies() const;

  double Position(size_t node) const;
  // The nodes with positions in the range. On a text axis, where they need not be in order, all.
  Stretch Within(Range positions) const;
  // The number of nodes up to and including the position.
  size_t EndOf(double position) const;
  // Its main value, on top of those stacked under it.
  double Value(size_t node) const;
  // Where its bar or area starts.
  double Base(size_t node) const;
  // The values drawn for the nodes, without their bases.
  Range Extremes(Stretch nodes) const;

  QPointF Anchor(size_t node) const;
  // The bar, candle, bubble or marker.
  QRectF Body(size_t node) const;
  bool ShowsMarkers() const;
  // So many nodes share a pixel that only their extremes can be seen.
  bool IsDense() const { return stack.empty() && !x->isText && shown.size() > 2 * x->Length(); }

  size_t index = 0;
  const ChartSeriesSlot* series = nullptr;
  const SeriesLook* look = nullptr;
  const AxisView* x = nullptr;
  const AxisView* y = nullptr;
  Stretch shown;              // with one more on each side, for the lines that leave the plot
  std::vector<double> stack;  // what lies under each node of a stacked series
  double step = 1;            // between neighbouring positions
  int slot = 0;               // among the bars that stand side by side
  int slotCount = 1;
  double largestBubble = 0;
};

}  // namespace kiv::chart
