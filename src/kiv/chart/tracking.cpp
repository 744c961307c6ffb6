/*
 * Works out and draws what follows the mouse: the crosshair with its axis labels, and the tracked
 * nodes of series that have a cursor line. Track_Crosshair collects lines, labels, covered boxes
 * and nodes into a Tracking, and draws nothing. Draw_Tracking_Overlay then paints these and needs
 * the scene they were made from, since the nodes are kept as indices and the boxes as pixels.
 */
#include "kiv/chart/tracking.h"

#include <cmath>

#include "kiv/chart/drawing.h"
#include "kiv/chart/value_text.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

// Larger than an ordinary marker of the series, so that the tracked node's disc covers it.
constexpr double kMarkerRadius = 5;

std::string Text_At(const AxisView& view, double position) {
  if (!view.IsCategorical()) {
    if (!view.axis->numberFormat.empty()) return Format_Axis_Value(*view.axis, position);
    // Without a format, no more digits than a pixel is worth.
    const double grain = std::pow(10, std::floor(std::log10(view.range.Span() / view.Length())));
    return Format_Axis_Value(*view.axis, std::round(position / grain) * grain);
  }
  const size_t count = view.isText ? view.names.size() : view.dates->size();
  if (count == 0) return {};
  // A cursor beyond the first or last entry gets that entry. The check for 0 has to come before,
  // as clamp needs its upper bound not to be below the lower.
  const auto nearest = static_cast<size_t>(std::clamp(std::round(position), 0.0, count - 1.0));
  if (!view.isText) return Argument_Text(*view.axis, (*view.dates)[nearest]);
  // The names map labels to positions, so the way back is a linear search. It needs a name at
  // every position below count.
  return std::ranges::find(view.names, nearest, [](const auto& name) { return name.second; })
      ->first;
}

// Collects the tick labels that the newest crosshair label overlaps, so that they can be blanked
// out instead of sticking out from behind it. That label must already be the last in
// tracking.labels. Ticks touching the tag of a line are left alone, since blanking them would cut
// into the tag.
void Cover_Ticks(const Scene& scene, const PaneView& pane, const AxisView& view,
                 Tracking& tracking) {
  for (const Tick& tick : view.ticks) {
    const QRectF box = scene.AxisLabelBox(pane, view, view.ToPixel(tick.position), tick.label)
                           .adjusted(2, 1, -2, -1);
    const bool touchesTag = std::ranges::any_of(view.lines, [&](const LineView& line) {
      return !line.tag.isEmpty() &&
             box.intersects(scene.AxisLabelBox(pane, view, view.ToPixel(line.position), line.tag));
    });
    if (!touchesTag && box.intersects(tracking.labels.back().box)) tracking.covered.push_back(box);
  }
}

void Add_Crosshair(const Scene& scene, const PaneView& pane, AxisNumber number,
                   Tracking& tracking) {
  const AxisView& view = pane.axes[number];
  const double pixel = view.IsVertical() ? tracking.at.y() : tracking.at.x();
  const QRectF& plot = pane.plot;
  const QLineF line = view.IsVertical()
                          ? QLineF(plot.left(), Sharp(pixel), plot.right(), Sharp(pixel))
                          : QLineF(Sharp(pixel), plot.top(), Sharp(pixel), plot.bottom());
  // Two axes in the same direction give the same line, which is kept once. Drawn twice, a
  // translucent pen would look darker.
  if (std::ranges::count(tracking.lines, line) == 0) tracking.lines.push_back(line);
  // Each call adds the line through its own pane, so the crosshair runs on down to the pane with
  // the labels. An axis without labels therefore needs a pane below its own.
  if (!view.labelled) {
    // The pane below shows this axis for both.
    return Add_Crosshair(scene, scene.Panes()[pane.index + 1], number, tracking);
  }
  const QString text = To_QString(Text_At(view, view.FromPixel(pixel)));
  // The line stays even when there is no text to label it with.
  if (text.isEmpty()) return;
  tracking.labels.push_back({text, scene.AxisLabelBox(pane, view, pixel, text)});
  Cover_Ticks(scene, pane, view, tracking);
}

std::vector<std::string> Texts_Of(const SeriesView& view, const PointGp& node) {
  // A mirror node keeps its place in the list with an empty argument and value.
  if (node.mirror) return {"", ""};
  auto text = [&](ValueIndex value) {
    return Format_Axis_Value(*view.y->axis, node.values[value]);
  };
  std::vector<std::string> texts{Argument_Text(*view.x->axis, node),
                                 text(view.series->MainValue())};
  if (view.series->ShowsFourValues())
    texts.insert(texts.end(), {text(kOpen), text(kHigh), text(kLow)});
  return texts;
}

}  // namespace

// The pointer leads into the series' own calcLines and holds only as long as that list is
// unchanged.
const ChartCalcLine* Cursor_Line_Of(const ChartSeriesSlot& series) {
  const auto line =
      std::ranges::find(series.calcLines, CalcLineKind::CursorEvent, &ChartCalcLine::kind);
  return line == series.calcLines.end() ? nullptr : &*line;
}

// The pane in the result stays null unless an axis shows a crosshair label or a series has a
// cursor line, even when the cursor is over a plot.
Tracking Track_Crosshair(const Scene& scene, QPointF at, std::optional<ScenePoint> under) {
  Tracking tracking{.at = at};
  const PaneView* pane = scene.PaneAt(at);
  if (pane == nullptr) return tracking;

  for (AxisNumber number : kAllAxes) {
    if (!pane->axes[number].used || !scene.Model().GetAxis(pane->index, number).crosshairLabel)
      continue;
    tracking.pane = pane;
    Add_Crosshair(scene, *pane, number, tracking);
  }
  for (const SeriesView& view : pane->series) {
    if (!Cursor_Line_Of(*view.series)) continue;
    tracking.pane = pane;
    // The point directly under the cursor goes before the nearest one. The two can differ, as a
    // wide body may be hit closer to another node's position.
    const std::optional<size_t> index =
        under && under->series == view.index ? under->node : scene.NearestNode(*pane, view, at);
    if (!index || !view.x->range.Contains(view.Position(*index))) continue;
    const PointGp& node = view.Nodes()[*index];
    // A node outside the Y range is dropped because its disc would lie off the plot. A mirror node
    // gets no disc, so its value does not matter.
    if (node.mirror || view.y->range.Contains(view.Value(*index))) {
      tracking.nodes.push_back({{view.index, *index}, Texts_Of(view, node)});
    }
  }
  return tracking;
}

void Draw_Tracking_Overlay(QPainter& painter, const Scene& scene, const Tracking& tracking,
                           const Pen& pen) {
  const ChartColours& colours = scene.Model().Colours();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(scene.Font());
  // The order matters: blanking comes first so that it cannot erase the crosshair, and the labels
  // come after the lines so that no line runs through their text.
  for (const QRectF& box : tracking.covered) painter.fillRect(box, To_QColor(colours.background));
  painter.setPen(To_QPen(pen));
  for (const QLineF& line : tracking.lines) painter.drawLine(line);
  for (const CrosshairLabel& label : tracking.labels) {
    Draw_Tag(painter, label.box, label.text, To_QColor(colours.tipText), To_QColor(colours.tipBack),
             To_QColor(colours.tipBorder));
  }
  for (const TrackedNode& node : tracking.nodes) {
    if (scene.Node(node.point).mirror) continue;
    // The rim in the pane's background colour separates the disc from the lines that pass under
    // it.
    painter.setPen(QPen(To_QColor(colours.paneBack), 1.5));
    painter.setBrush(To_QColor(scene.Model().NodeColour(node.point.series, node.point.node)));
    painter.drawEllipse(scene.PixelOf(node.point), kMarkerRadius, kMarkerRadius);
  }
}

}  // namespace kiv::chart
