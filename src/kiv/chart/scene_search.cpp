/*
 * Finds what lies at a screen position, and where a known point lies. PointAt turns the position
 * into a series' along and across pixels and asks each series in the pane for a node whose anchor
 * or body covers it. NearestNode settles for the closest node of one series, however far off it
 * is. Both first narrow the nodes by position through SeriesView::Within. ToScreen is applied in
 * both directions, to the cursor here and to anchors in PixelOf, so it has to be its own inverse.
 */
#include <cmath>

#include "kiv/chart/scene.h"

namespace kiv::chart {
namespace {

constexpr double kNearness = 2;       // pixels
constexpr double kWidestReach = 200;  // of any body, from its position

std::optional<size_t> Node_At(const SeriesView& view, QPointF at) {
  const bool hasShape =
      view.HasBodies() || view.ShowsMarkers() || view.Family() == StyleFamily::Bubbles;
  // Bodies can be hit far from their node's position, so they need the wide reach. On a dense
  // series that would take in thousands of nodes, and only those within two pixels along X are
  // tried.
  const double reach = hasShape && !view.IsDense() ? kWidestReach : kNearness;
  Range positions;
  positions.Include(view.x->FromPixel(at.x() - reach));
  positions.Include(view.x->FromPixel(at.x() + reach));

  std::optional<size_t> best;
  double bestDistance = 0;
  const Stretch near = view.Within(positions);
  for (size_t i = near.first; i < near.end; ++i) {
    if (view.Nodes()[i].mirror) continue;
    const QPointF offset = view.Anchor(i) - at;
    const bool isNear = std::abs(offset.x()) <= kNearness && std::abs(offset.y()) <= kNearness;
    // The extra pixel on each side lets a body without height, or one pixel wide, still be hit.
    if (!isNear && !(hasShape && view.Body(i).adjusted(-1, -1, 1, 1).contains(at))) continue;
    // Distance is measured to the anchor, so on a tall bar it counts from the value's end. Of two
    // equally near nodes the first stays.
    if (!best || offset.manhattanLength() < bestDistance) {
      best = i;
      bestDistance = offset.manhattanLength();
    }
  }
  return best;
}

}  // namespace

const PaneView* Scene::PaneAt(QPointF at) const {
  for (const PaneView& pane : panes_) {
    if (!pane.series.empty() && pane.plot.contains(at)) return &pane;
  }
  return nullptr;
}

// What is painted last lies on top.
std::optional<ScenePoint> Scene::PointAt(QPointF at) const {
  std::optional<ScenePoint> found;
  for (const PaneView& pane : panes_) {
    if (!pane.plot.contains(at)) continue;
    for (const SeriesView& view : pane.series) {
      // Later matches replace earlier ones, so a later series beats an earlier one and the pane's
      // figures beat its series.
      if (const auto node = Node_At(view, pane.ToScreen(at))) found = {view.index, *node};
    }
    for (const Figure& figure : pane.figures) {
      if (figure.outline.contains(at)) found = figure.point;
    }
  }
  return found;
}

std::optional<size_t> Scene::NearestNode(const PaneView& pane, const SeriesView& view,
                                         QPointF at) const {
  if (view.Nodes().empty()) return std::nullopt;
  const QPointF target = pane.ToScreen(at);
  const double position = view.x->FromPixel(target.x());
  const size_t last = view.Nodes().size() - 1;
  // The first node at or after the cursor. The nearest is this one or the one before, but several
  // nodes may share either position, so Within collects them all. With positions 1, 3, 3, 5 and
  // the cursor at 2.4, next is 1 and the candidates are nodes 0 to 2.
  const size_t next = view.Within({position, position}).first;
  const Stretch candidates =
      view.Within({view.Position(next == 0 ? 0 : next - 1), view.Position(std::min(next, last))});

  // Pairs compare by their first member, so the distance across decides only between nodes equally
  // far along X.
  auto distance = [&](size_t node) {
    return std::pair(std::abs(view.Position(node) - position),
                     std::abs(view.y->ToPixel(view.Value(node)) - target.y()));
  };
  size_t best = std::min(candidates.first, last);
  for (size_t i = best + 1; i < candidates.end; ++i) {
    if (distance(i) < distance(best)) best = i;
  }
  return best;
}

QPointF Scene::PixelOf(ScenePoint point) const {
  const PaneView& pane = panes_[model_.Series(point.series).pane];
  if (const SeriesView* view = pane.FindSeries(point.series)) {
    return pane.ToScreen(view->Anchor(point.node));
  }
  // A series without a view in the pane may still have its points drawn as figures. A point found
  // in neither gives the origin.
  const auto figure = std::ranges::find(pane.figures, point, &Figure::point);
  return figure == pane.figures.end() ? QPointF() : figure->centre;
}

const PointGp& Scene::Node(ScenePoint point) const {
  return model_.Series(point.series).Nodes()[point.node];
}

// Gives nothing for a series index out of range, a series that is not visible, an unknown key or a
// hidden node. The index is checked first because Series is called with it next.
std::optional<ScenePoint> Scene::Find(PointRef point) const {
  if (point.series >= model_.SeriesCount()) return std::nullopt;
  const ChartSeriesSlot& series = model_.Series(point.series);
  const PointGp* node = series.Nodes().Find(point.key);
  if (!series.visible || node == nullptr || node->hidden) return std::nullopt;
  return ScenePoint{point.series, series.Nodes().IndexOf(*node)};
}

}  // namespace kiv::chart
