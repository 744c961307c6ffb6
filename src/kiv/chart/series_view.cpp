/*
 * Turns the nodes of a series into positions, pixels and shapes on its two axes. Position and
 * Value give axis coordinates, Anchor makes a pixel of them, and Body builds its rectangle around
 * the anchor, so painting and searching by pixel use the same geometry. Within and EndOf search by
 * halves and need positions that never fall as the index grows. The methods only read the view's
 * fields, so the series and both axes have to be set first.
 */
#include "kiv/chart/series_view.h"

#include <cmath>

namespace kiv::chart {
namespace {

constexpr double kBodyShare = 0.72;
constexpr double kWidestBody = 64;
constexpr double kMarkerRadius = 3.5;
constexpr double kLargestBubbleRadius = 22;

// The first index in [0, end) for which the condition fails.
template <typename Condition>
size_t Partition_Point(size_t end, Condition holds) {
  // The condition must hold for a leading run of indices and fail for all after it. With 5 indices
  // and the first failure at 3, the middles tried are 2, 4 and 3. If it holds throughout, the
  // result is end.
  size_t first = 0;
  while (first < end) {
    const size_t middle = first + (end - first) / 2;
    if (holds(middle)) {
      first = middle + 1;
    } else {
      end = middle;
    }
  }
  return first;
}

}  // namespace

// A style for four values falls back to a line when its series does not show all four.
StyleFamily SeriesView::Family() const {
  const StyleTraits& traits = series->Traits();
  return traits.HasFourValues() && !series->ShowsFourValues() ? StyleFamily::Line : traits.family;
}

bool SeriesView::HasBodies() const {
  return Family() == StyleFamily::Bars || series->ShowsFourValues();
}

// The series that supplies the axis's dates stands at its own indices, and others are looked up by
// their X. Without dates, a number axis uses the node's labelDate, and a text axis the place of
// its label, or the node's index if the label is not listed.
double SeriesView::Position(size_t node) const {
  if (x->dates == &Nodes()) return node;
  if (x->dates != nullptr) return x->PositionOf(Nodes()[node].X());
  if (!x->isText) return Nodes()[node].labelDate;
  const auto named = x->names.find(Nodes()[node].label);
  return named == x->names.end() ? node : named->second;
}

// Both ends are included. If no node is at p, the range {p, p} gives an empty stretch whose first
// is the place where p would go, and NearestNode relies on this.
Stretch SeriesView::Within(Range positions) const {
  const size_t count = Nodes().size();
  if (x->isText) return {0, count};
  return {Partition_Point(count, [&](size_t node) { return Position(node) < positions.low; }),
          EndOf(positions.high)};
}

size_t SeriesView::EndOf(double position) const {
  return Partition_Point(Nodes().size(), [&](size_t node) { return Position(node) <= position; });
}

double SeriesView::Value(size_t node) const {
  if (series->IsRanged()) return Nodes()[node].values[kY2];
  return Nodes()[node].values[series->MainValue()] + (stack.empty() ? 0 : stack[node]);
}

double SeriesView::Base(size_t node) const {
  if (series->IsRanged()) return Nodes()[node].values[kY1];
  return stack.empty() ? 0 : stack[node];
}

Range SeriesView::Extremes(Stretch nodes) const {
  // The stacked tops are not among the nodes' own values, so they have to be gone through one by
  // one.
  if (!stack.empty()) {
    Range extremes;
    for (size_t i = nodes.first; i < nodes.end; ++i) extremes.Include(Value(i));
    return extremes;
  }
  if (series->IsRanged() || series->ShowsFourValues()) {
    return Nodes().Extremes(nodes.first, nodes.end, kLow, kHigh);
  }
  return Nodes().Extremes(nodes.first, nodes.end, series->MainValue(), series->MainValue());
}

QPointF SeriesView::Anchor(size_t node) const {
  // Spreads the slots evenly around the position. With two slots and 100 pixels between positions,
  // the room is 72 and the shifts are -0.25 and 0.25. The bars are then centred 18 pixels to
  // either side, and Body makes each 36 wide, so they touch.
  const double shift = (slot + 0.5) / slotCount - 0.5;
  const double room =
      std::min(step / x->range.Span() * x->Length() * kBodyShare, kWidestBody * slotCount);
  return {x->ToPixel(Position(node)) + shift * room, y->ToPixel(Value(node))};
}

QRectF SeriesView::Body(size_t node) const {
  const QPointF anchor = Anchor(node);
  const PointValues& values = Nodes()[node].values;
  if (!HasBodies()) {
    double radius = kMarkerRadius;
    if (largestBubble > 0) {
      // The root makes a bubble's area, not its radius, follow its value: a quarter of the largest
      // gives a radius of 11 out of 22. Very small ones are kept at the marker's size.
      const double size = std::sqrt(std::abs(values[kY2]) / largestBubble);
      radius = std::max(radius, kLargestBubbleRadius * size);
    }
    return {anchor.x() - radius, anchor.y() - radius, 2 * radius, 2 * radius};
  }
  const double room = step / x->range.Span() * x->Length() * kBodyShare / slotCount;
  const double width = std::clamp(room, 1.0, kWidestBody);
  const bool isBar = Family() == StyleFamily::Bars;
  const double from = y->ToPixel(isBar ? Base(node) : values[kLow]);
  const double to = isBar ? anchor.y() : y->ToPixel(values[kHigh]);
  // The pixels may come in either order, for instance when a bar's value lies below its base.
  return {anchor.x() - width / 2, std::min(from, to), width, std::abs(to - from)};
}

// A line through one point would show nothing.
bool SeriesView::ShowsMarkers() const {
  if (HasBodies() || Family() == StyleFamily::Bubbles) return false;
  return Family() == StyleFamily::Points || look->markers || Nodes().size() == 1;
}

}  // namespace kiv::chart
