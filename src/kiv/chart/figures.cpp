/*
 * Lays out and paints the series that have no axes: pies, funnels and pyramids as shares of a
 * whole, and radars as loops over a web. Lay_Out_Figures fills the pane's figures and, for radars,
 * its web; Paint_Figures later draws from these, so layout must come first. Each figure carries
 * its series and node, which leads from an outline back to the data. Share figures are painted
 * from their outlines, whereas a radar figure gives its centre as a corner of the series' loop.
 */
#include "kiv/chart/figures.h"

#include <cmath>
#include <numbers>

#include "kiv/chart/drawing.h"
#include "kiv/chart/value_text.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

constexpr double kFullTurn = 360;
constexpr double kTwelveOClock = 90;
constexpr double kSliceLabelRadius = 0.68;
constexpr double kPulledOut = 0.08;  // of the radius, for a slice whose Y2 is not 0
constexpr double kFunnelNeck = 0.2;
constexpr double kWidestFunnel = 1.4;  // in heights
constexpr double kCornerRadius = 3.5;
constexpr double kRadarOpacity = 0.22;
constexpr int kRingCount = 4;
// Limits the nodes laid out per series; those beyond it are left out of the total as well.
constexpr size_t kMostFigures = 2000;

// Clockwise from the top.
QPointF On_Circle(QPointF centre, double radius, double turns) {
  // A quarter turn gives sine 1 and cosine 0, a point to the right of the centre. The minus sign
  // is there because y grows downwards.
  const double angle = 2 * std::numbers::pi * turns;
  return centre + radius * QPointF(std::sin(angle), -std::cos(angle));
}

QPainterPath Slice(QPointF centre, double radius, double from, double to) {
  QPainterPath outline(centre);
  const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  // Qt counts angles anticlockwise from three o'clock, hence the start at 90 and the negative
  // sweep. A slice from 0 to 0.25 starts at 90 and sweeps -90 degrees. The arc is joined to the
  // centre by a line, and closing the path adds the other side.
  outline.arcTo(circle, kTwelveOClock - from * kFullTurn, (from - to) * kFullTurn);
  outline.closeSubpath();
  return outline;
}

// A funnel narrows downwards and a pyramid upwards.
QPainterPath Stage(QRectF area, StyleFamily family, double from, double to) {
  // Caps the width so that a wide, low area does not stretch the shape.
  const double width = std::min(area.width(), area.height() * kWidestFunnel);
  auto corner = [&](double depth, int side) {
    // The part of the full width at a depth from 0 at the top to 1 at the bottom. A pyramid goes
    // from 0 to 1, a funnel from 1 to 0.2.
    const double share = family == StyleFamily::Pyramid ? depth : 1 - depth * (1 - kFunnelNeck);
    return QPointF(area.center().x() + side * share * width / 2,
                   area.top() + depth * area.height());
  };
  QPainterPath outline;
  outline.addPolygon(QPolygonF({corner(from, -1), corner(from, 1), corner(to, 1), corner(to, -1)}));
  outline.closeSubpath();
  return outline;
}

void Lay_Out_Shares(const ChartModel& model, size_t index, QRectF area, PaneView& pane) {
  const ChartSeriesSlot& series = model.Series(index);
  const PointList& nodes = series.Nodes();
  const size_t count = std::min(nodes.size(), kMostFigures);
  // Negative values count by their magnitude, since a share cannot be negative.
  auto size = [&](size_t node) { return std::abs(nodes[node].values[series.MainValue()]); };
  double total = 0;
  for (size_t i = 0; i < count; ++i) total += size(i);
  // One infinite or NaN value spoils every share, so nothing is laid out. A total of 0 may pass,
  // because the loop skips each zero node before it divides.
  if (!std::isfinite(total)) return;

  // Leaves room for a pulled slice. In a square of 216 the radius is 108 / 1.08 = 100, and a slice
  // moved out by 8 still ends at the edge.
  const double radius = std::min(area.width(), area.height()) / 2 / (1 + kPulledOut);
  double from = 0;
  for (size_t i = 0; i < count; ++i) {
    if (size(i) == 0) continue;
    const double to = from + size(i) / total;
    const double middle = (from + to) / 2;
    Figure figure{.point = {index, i}};
    if (series.Traits().family == StyleFamily::Pie) {
      // A Y2 of at least 1 in magnitude pulls the slice out along its own middle line. Series with
      // close values never pull one out.
      const bool pulled = !series.NodesHaveClose() && std::abs(nodes[i].values[kY2]) >= 1;
      const QPointF centre = On_Circle(area.center(), pulled ? radius * kPulledOut : 0, middle);
      figure.outline = Slice(centre, radius, from, to);
      figure.centre = On_Circle(centre, radius * kSliceLabelRadius, middle);
      // Each share is rounded by itself, so three equal slices read 33% each and add up to 99.
      figure.label = QString::number(qRound(100 * (to - from))) + '%';
    } else {
      // The share is measured along the height, not by surface: a stage of 0.25 takes a quarter of
      // the height whatever its width.
      figure.outline = Stage(area, series.Traits().family, from, to);
      figure.centre = {area.center().x(), area.top() + middle * area.height()};
      figure.label = To_QString(Format_Axis_Value(model.GetAxis(series.pane, series.YAxis()),
                                                  nodes[i].values[series.MainValue()]));
    }
    pane.figures.push_back(std::move(figure));
    from = to;
  }
}

void Lay_Out_Radar(const Scene& scene, const std::vector<size_t>& indexes, PaneView& pane) {
  const ChartModel& model = scene.Model();
  RadarWeb web{.centre = pane.plot.center()};
  // Keeps one and a half text lines free around the web for the spoke labels, and stays at least 1
  // in a tiny pane.
  web.radius = std::max(
      std::min(pane.plot.width(), pane.plot.height()) / 2 - 1.5 * scene.Metrics().height(), 1.0);
  // Starting at 0 keeps zero within the range, so that radii of values of one sign can be
  // compared.
  Range values{0, 0};
  for (size_t index : indexes) {
    const ChartSeriesSlot& series = model.Series(index);
    const size_t count = std::min(series.Nodes().size(), kMostFigures);
    values.Include(series.Nodes().Extremes(0, count, series.MainValue(), series.MainValue()));
    // Starts at the spokes already there. After a series of 5 nodes, one of 7 adds only the last
    // two, so the first series to reach a spoke names it.
    for (size_t i = web.spokes.size(); i < count; ++i) {
      web.spokes.push_back(
          To_QString(Argument_Text(model.GetAxis(pane.index, series.XAxis()), series.Nodes()[i])));
    }
  }
  // Catches a span that is zero, infinite, NaN or too small to divide, and uses 0 to 1 instead.
  if (!std::isnormal(values.Span() * kRingCount)) values = {0, 1};
  const double step = Round_Step(values.Span() / (kRingCount + 1));
  // Widens both ends to whole steps. For 0 to 87, a step of 20 gives 0 to 100 and so five rings.
  values = {std::floor(values.low / step) * step, std::ceil(values.high / step) * step};
  auto radiusOf = [&](double value) {
    return std::clamp((value - values.low) / values.Span(), 0.0, 1.0) * web.radius;
  };

  // The first series' axis formats the ring labels for all of them. The list must not be empty,
  // which Lay_Out_Figures sees to.
  const ChartAxis& yAxis = model.GetAxis(pane.index, model.Series(indexes.front()).YAxis());
  // Rounded, because the quotient of two doubles may fall just short of a whole number and lose
  // the outer ring.
  for (int ring = 1; ring <= std::lround(values.Span() / step); ++ring) {
    const double value = values.low + ring * step;
    web.rings.push_back({radiusOf(value), To_QString(Format_Axis_Value(yAxis, value))});
  }
  for (size_t index : indexes) {
    const ChartSeriesSlot& series = model.Series(index);
    for (size_t i = 0; i < std::min(series.Nodes().size(), kMostFigures); ++i) {
      // A skipped node keeps its spoke, as the angle comes from the node's index; the loop then
      // runs straight to the next corner.
      if (series.Nodes()[i].mirror) continue;
      Figure corner{.point = {index, i}};
      corner.centre = On_Circle(web.centre, radiusOf(series.Nodes()[i].values[series.MainValue()]),
                                static_cast<double>(i) / web.spokes.size());
      corner.outline.addEllipse(corner.centre, kCornerRadius, kCornerRadius);
      pane.figures.push_back(std::move(corner));
    }
  }
  pane.web = std::move(web);
}

QRectF Text_Box(const Scene& scene, const QString& text, QPointF centre) {
  QRectF box(0, 0, scene.Metrics().horizontalAdvance(text) + 2, scene.Metrics().height());
  box.moveCenter(centre);
  return box;
}

void Paint_Web(QPainter& painter, const Scene& scene, const RadarWeb& web) {
  const ChartColours& colours = scene.Model().Colours();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(To_QColor(colours.paneBorder));
  for (const Tick& ring : web.rings) painter.drawEllipse(web.centre, ring.position, ring.position);

  LabelRoom room;
  for (size_t i = 0; i < web.spokes.size(); ++i) {
    const double turns = static_cast<double>(i) / web.spokes.size();
    painter.setPen(To_QColor(colours.paneBorder));
    painter.drawLine(web.centre, On_Circle(web.centre, web.radius, turns));

    QRectF box = Text_Box(scene, web.spokes[i],
                          On_Circle(web.centre, web.radius + Scene::kLabelPadding, turns));
    const QPointF outwards = On_Circle({}, 1, turns);
    // Pushes the label outwards by half its own size. On the right its left edge meets the spoke's
    // end, on the left its right edge does, and at the top it stands above.
    box.translate(outwards.x() * box.width() / 2, outwards.y() * box.height() / 2);
    painter.setPen(To_QColor(colours.axisText));
    // Labels that would overlap are dropped. Spokes ask before rings, so a ring's value gives way
    // to a spoke's name.
    if (room.Take(box)) painter.drawText(box, Qt::AlignCenter, web.spokes[i]);
  }
  for (const Tick& ring : web.rings) {
    QRectF box = Text_Box(scene, ring.label, {});
    // A ring's position is its radius, so this puts the label just right of the top spoke, below
    // its ring.
    box.moveTopLeft(web.centre + QPointF(2, -ring.position));
    if (room.Take(box)) painter.drawText(box, Qt::AlignCenter, ring.label);
  }
}

QPainterPath Loop_Through(const QPolygonF& corners, Curve curve) {
  constexpr double kTension = 6;
  const qsizetype count = corners.size();
  // Wraps round at both ends: with 4 corners, -1 is corner 3 and 5 is corner 1. The corners must
  // not be empty.
  auto at = [&](qsizetype i) { return corners[(i + count) % count]; };
  QPainterPath loop(at(0));
  for (qsizetype i = 0; i < count; ++i) {
    if (curve == Curve::Spline) {
      // A closed Catmull-Rom curve: the direction at a corner follows the line between its two
      // neighbours, so the loop passes the corners without a kink, the first one included.
      loop.cubicTo(at(i) + (at(i + 1) - at(i - 1)) / kTension,
                   at(i + 1) - (at(i + 2) - at(i)) / kTension, at(i + 1));
    } else {
      loop.lineTo(at(i + 1));
    }
  }
  return loop;
}

void Paint_Radar_Series(QPainter& painter, const ChartModel& model, const PaneView& pane,
                        size_t index) {
  const StyleTraits& traits = model.Series(index).Traits();
  const SeriesLook& look = model.GetAppearance().series[index];
  const Colour colour = model.SeriesColour(index);
  QPolygonF corners;
  for (const Figure& figure : pane.figures) {
    if (figure.point.series == index) corners << figure.centre;
  }
  if (traits.family != StyleFamily::Points && !corners.empty()) {
    painter.setPen(QPen(To_QColor(colour), look.thickness));
    // Opacity 0 leaves the inside of a line series clear, so that the web shows through.
    painter.setBrush(With_Opacity(colour, traits.family == StyleFamily::Area ? kRadarOpacity : 0));
    painter.drawPath(Loop_Through(corners, traits.curve));
  }
  // A single corner has no loop to see, so it gets its marker even when markers are off.
  if (traits.family != StyleFamily::Points && !look.markers && corners.size() != 1) return;
  painter.setPen(Qt::NoPen);
  painter.setBrush(To_QColor(colour));
  for (QPointF corner : corners) painter.drawEllipse(corner, kCornerRadius, kCornerRadius);
}

}  // namespace

void Lay_Out_Figures(const Scene& scene, PaneView& pane) {
  const ChartModel& model = scene.Model();
  std::vector<size_t> shares;
  std::vector<size_t> radars;
  for (size_t i = 0; i < model.SeriesCount(); ++i) {
    const ChartSeriesSlot& series = model.Series(i);
    // Series with axes are not laid out here.
    if (series.pane != pane.index || !series.visible || series.Traits().HasAxes()) continue;
    (series.Traits().radar ? radars : shares).push_back(i);
  }
  for (size_t i = 0; i < shares.size(); ++i) {
    // Share series stand side by side in equal columns: three of them in a plot 600 wide get 200
    // each. Radars share one web over the whole plot.
    const double width = pane.plot.width() / shares.size();
    const QRectF area(pane.plot.left() + i * width, pane.plot.top(), width, pane.plot.height());
    Lay_Out_Shares(model, shares[i], area, pane);
  }
  if (!radars.empty()) Lay_Out_Radar(scene, radars, pane);
}

void Paint_Figures(QPainter& painter, const Scene& scene, const PaneView& pane) {
  const ChartModel& model = scene.Model();
  if (pane.web) Paint_Web(painter, scene, *pane.web);
  for (size_t i = 0; i < model.SeriesCount(); ++i) {
    // Series of other panes or hidden ones need no test here: they have no figures in this pane,
    // so nothing is drawn for them.
    if (model.Series(i).Traits().radar) Paint_Radar_Series(painter, model, pane, i);
  }
  for (const Figure& figure : pane.figures) {
    // The radar corners are in the same list but were painted with their loops above.
    if (!model.Series(figure.point.series).Traits().ShowsShares()) continue;
    const Colour colour = model.NodeColour(figure.point.series, figure.point.node);
    painter.setPen(QPen(To_QColor(model.Colours().background), 1.5, Qt::SolidLine, Qt::FlatCap,
                        Qt::RoundJoin));
    painter.setBrush(To_QColor(colour));
    painter.drawPath(figure.outline);

    const QRectF box = Text_Box(scene, figure.label, figure.centre);
    painter.setPen(Ink_On(colour));
    // The label is drawn only if its whole box fits inside the outline, so thin slices and stages
    // stay unlabelled.
    if (figure.outline.contains(box)) painter.drawText(box, Qt::AlignCenter, figure.label);
  }
}

}  // namespace kiv::chart
