/*
 * Draws one series into its pane: areas, lines, bars, price figures, bubbles and markers.
 * Paint_Series clips to the plot and exchanges the coordinates of a rotated pane, so SeriesPainter
 * can work along and across without knowing of the rotation. Paint then goes node by node, using
 * Anchor and Body, or, for a dense series, pixel column by pixel column, using Extremes. The
 * second way bounds the number of strokes by the length of the X axis.
 */
#include "kiv/chart/series_painting.h"

#include <cmath>

#include "kiv/chart/drawing.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

constexpr double kAreaOpacity = 0.34;
constexpr double kFadedAreaOpacity = 0.03;
constexpr double kBandOpacity = 0.25;
constexpr double kStackOpacity = 0.6;
constexpr double kVolumeOpacity = 0.55;
constexpr double kBubbleOpacity = 0.45;
// Stroking slows down sharply with the length of a jagged path.
constexpr qsizetype kPointsPerStroke = 48;

// The painter's coordinates are along and across.
class SeriesPainter {
 public:
  SeriesPainter(QPainter& painter, const ChartModel& model, const SeriesView& view)
      : painter_(painter), model_(model), view_(view), colour_(model.SeriesColour(view.index)) {}

  // Later steps cover earlier ones: the area, then the line along its edge, then the nodes.
  // Markers are opaque and hide the line beneath them, and their rim in the pane's background
  // colour sets them off from it.
  void Paint() {
    if (view_.IsDense()) return PaintColumns();
    const StyleFamily family = view_.Family();
    if (family == StyleFamily::Area) PaintArea();
    if (family == StyleFamily::Area || family == StyleFamily::Line) PaintLine(Tops());
    const bool markers = view_.ShowsMarkers();
    ForEachNode([&](size_t node) {
      if (family == StyleFamily::Bars) PaintBar(node);
      if (view_.series->ShowsFourValues()) PaintPrices(node);
      if (family == StyleFamily::Bubbles) PaintDisc(node, kBubbleOpacity, colour_);
      if (markers) PaintDisc(node, 1, model_.Colours().paneBack);
    });
  }

 private:
  template <typename Action>
  void ForEachNode(Action action) const {
    for (size_t i = view_.shown.first; i < view_.shown.end; ++i) {
      // Mirror nodes get no figure and no point on a line, so a line runs straight from the node
      // before one to the node after it.
      if (!view_.Nodes()[i].mirror) action(i);
    }
  }

  QList<QPointF> Tops() const {
    QList<QPointF> points;
    ForEachNode([&](size_t node) { points << view_.Anchor(node); });
    return points;
  }

  QList<QPointF> Bottoms() const {
    QList<QPointF> points;
    ForEachNode([&](size_t node) { points << QPointF(view_.Anchor(node).x(), BasePixel(node)); });
    return points;
  }

  // An area without a stack starts at 0, which may lie outside the axis. On an axis from 50 to 100
  // the base becomes 50, and the area ends at the plot's edge.
  double BasePixel(size_t node) const {
    const Range range = view_.y->range;
    return view_.y->ToPixel(std::clamp(view_.Base(node), range.low, range.high));
  }

  QColor FillOf(size_t node) const {
    const bool isVolume = view_.series->kind == ChartSeriesKind::Volume;
    return With_Opacity(model_.NodeColour(view_.index, node), isVolume ? kVolumeOpacity : 1);
  }

  void PaintLine(const QList<QPointF>& points) {
    const QPen pen(To_QColor(colour_), view_.look->thickness, Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);
    const Curve curve = view_.series->Traits().curve;
    // Each piece takes one point more than the stride, so neighbours share a point and the line
    // has no gaps: 100 points give 0 to 48, 48 to 96 and 96 to 99. A spline stays whole, as its
    // bends depend on the neighbouring points. A single point draws nothing.
    const qsizetype stride = curve == Curve::Spline ? points.size() : kPointsPerStroke;
    for (qsizetype first = 0; first + 1 < points.size(); first += stride) {
      QPainterPath path;
      Add_Curve(path, points.mid(first, stride + 1), curve);
      painter_.strokePath(path, pen);
    }
  }

  // The fade runs from the high end of the axis to the low end, which suits only an area that
  // stands on the low end. Stacked and ranged areas, and those on an axis reaching below 0, have
  // their base elsewhere and get a flat colour.
  QBrush AreaBrush() const {
    if (!view_.stack.empty()) return With_Opacity(colour_, kStackOpacity);
    if (view_.series->IsRanged() || view_.y->range.low < 0)
      return With_Opacity(colour_, kBandOpacity);
    QLinearGradient fade(0, view_.y->highPixel, 0, view_.y->lowPixel);
    fade.setColorAt(0, With_Opacity(colour_, kAreaOpacity));
    fade.setColorAt(1, With_Opacity(colour_, kFadedAreaOpacity));
    return fade;
  }

  void PaintArea() {
    const Curve curve = view_.series->Traits().curve;
    QPainterPath outline;
    QPainterPath bottom;
    Add_Curve(outline, Tops(), curve);
    Add_Curve(bottom, Bottoms(), curve);
    // The bottom is walked backwards, so that the outline goes out along the tops and returns
    // without crossing itself.
    outline.connectPath(bottom.toReversed());
    painter_.fillPath(outline, AreaBrush());
    // Paint strokes only the tops, so the lower edge of a band is stroked here.
    if (view_.series->IsRanged()) PaintLine(Bottoms());
  }

  // On whole pixels, with an odd width so that a wick can stand in its middle.
  static QRectF Snapped(const QRectF& body, double top, double bottom) {
    // The resulting width, 2 * half + 1, is the odd number at or below the given width, unless the
    // next one is at most half a pixel away: 8 becomes 7, but 8.5 becomes 9.
    const double half = std::floor((body.width() - 1) / 2 + 0.25);
    const double from = std::round(std::min(top, bottom));
    // The height is at least one pixel, so a body whose open equals its close still shows as a
    // dash.
    return {std::floor(body.center().x()) - half, from, 2 * half + 1,
            std::max(std::round(std::max(top, bottom)) - from, 1.0)};
  }

  void PaintBar(size_t node) {
    const QRectF body = view_.Body(node);
    // Snapped would turn a bar without height into one pixel, so such a bar is left out here.
    if (body.height() > 0)
      painter_.fillRect(Snapped(body, body.top(), body.bottom()), FillOf(node));
  }

  void PaintPrices(size_t node) {
    const PointValues& values = view_.Nodes()[node].values;
    const double open = view_.y->ToPixel(values[kOpen]);
    const double close = view_.y->ToPixel(values[kClose]);
    const QRectF whole = view_.Body(node);
    const QRectF body = Snapped(whole, open, close);
    // The wick has the same centre as the body and is one pixel wide, so it falls on the body's
    // middle column. With the centre at 20.3 and a width of 9, the body starts at 16 and the wick
    // at 20.
    const QRectF wick = Snapped({whole.center().x() - 0.5, 0, 1, 1}, whole.top(), whole.bottom());
    const QColor colour = FillOf(node);
    painter_.fillRect(wick, colour);
    if (view_.Family() == StyleFamily::HighLow) {
      // The open is a dash to the left of the wick and the close one to the right. Each is one
      // pixel longer than the arm, so that it includes the wick's own column.
      const double arm = wick.left() - body.left();
      painter_.fillRect(QRectF(body.left(), std::floor(open), arm + 1, 1), colour);
      painter_.fillRect(QRectF(wick.left(), std::floor(close), arm + 1, 1), colour);
      return;
    }
    painter_.fillRect(body, colour);
    // This style's colour tells the change since the last close, and a hollow body a rise within.
    if (view_.series->styleCode == ChartStyleCode::CandleStick && values[kClose] > values[kOpen] &&
        body.width() > 2 && body.height() > 2) {
      // Leaves a rim of one pixel, hence the size check above. It also paints over the part of the
      // wick that runs inside the body.
      painter_.fillRect(body.adjusted(1, 1, -1, -1), To_QColor(model_.Colours().paneBack));
    }
  }

  void PaintDisc(size_t node, double opacity, Colour rim) {
    painter_.setPen(To_QColor(rim));
    painter_.setBrush(With_Opacity(colour_, opacity));
    painter_.drawEllipse(view_.Body(node));
  }

  // One stroke for each pixel along X, between the extremes of the nodes that fall on it.
  void PaintColumns() {
    const AxisView& x = *view_.x;
    // An axis shorter than one pixel gives no columns, and the loop with its division by them does
    // not run.
    const auto columns = static_cast<int>(x.Length());
    const bool joins = view_.Family() == StyleFamily::Line || view_.Family() == StyleFamily::Area;
    const QBrush area = view_.Family() == StyleFamily::Area ? AreaBrush() : QBrush();
    size_t first = view_.shown.first;
    for (int column = 0; column < columns && first < view_.shown.end; ++column) {
      // The position at the far end of this column. With positions 0 to 1000 on 500 columns,
      // column 0 takes the nodes up to 2. EndOf finds them by binary search, which works because a
      // dense series is never on a text axis.
      const double edge = x.range.low + x.range.Span() * (column + 1) / columns;
      const size_t end = view_.EndOf(edge);
      // A line crosses the columns in which it has no point.
      if (end <= first && !(joins && first > view_.shown.first)) continue;
      // Starting from the node before makes the stroke meet that of the previous column. If first
      // and end are both 11, the column has no node of its own and takes node 10, which carries
      // the line across at that height.
      const size_t from = joins && first > view_.shown.first ? first - 1 : first;
      const Range values = view_.Extremes({from, std::max(end, from + 1)});
      first = std::max(first, end);
      if (values.IsEmpty()) continue;
      // On an axis that runs backwards the columns count down from lowPixel. With lowPixel at 500,
      // column 0 covers 499 to 500.
      const double along = x.lowPixel < x.highPixel ? x.lowPixel + column : x.lowPixel - column - 1;
      // By now first is past the column's nodes, so the last of them lends its colour and base to
      // the whole column.
      PaintColumn(along, values, first - 1, area);
    }
  }

  void PaintColumn(double along, Range values, size_t node, const QBrush& area) {
    Range pixels;
    pixels.Include(view_.y->ToPixel(values.low));
    pixels.Include(view_.y->ToPixel(values.high));
    Range filled = pixels;
    // The fill of an area or bar reaches down to its base, while a band fills only between its own
    // extremes.
    if (!view_.series->IsRanged()) filled.Include(BasePixel(node));
    if (view_.Family() == StyleFamily::Area) {
      painter_.fillRect(QRectF(along, filled.low, 1, filled.Span()), area);
    }
    if (view_.Family() == StyleFamily::Bars) pixels = filled;
    const double thickness = view_.look->thickness;
    // Half the thickness is added at either end, so a column of equal values, with a span of 0, is
    // still as tall as the line is thick.
    painter_.fillRect(QRectF(along, pixels.low - thickness / 2, 1, pixels.Span() + thickness),
                      FillOf(node));
  }

  QPainter& painter_;
  const ChartModel& model_;
  const SeriesView& view_;
  const Colour colour_;
};

}  // namespace

void Paint_Series(QPainter& painter, const ChartModel& model, const PaneView& pane,
                  const SeriesView& view) {
  painter.save();
  // The plot is in screen coordinates, so the clip has to be set before the axes are exchanged.
  painter.setClipRect(pane.plot.toRect());
  // This matrix maps (a, b) to (b, a). It is combined with the painter's own transform instead of
  // replacing it.
  if (pane.rotated) painter.setTransform(QTransform(0, 1, 1, 0, 0, 0), true);
  SeriesPainter(painter, model, view).Paint();
  painter.restore();
}

}  // namespace kiv::chart
