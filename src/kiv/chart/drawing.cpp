/*
 * Supplies the pens, inks, curves, tags and label bookkeeping that the chart's painters have in
 * common. The functions keep no state; LabelRoom remembers the boxes it has granted, so whoever
 * asks first wins the space.
 */
#include "kiv/chart/drawing.h"

#include <cmath>

#include "kiv/look/colour_scheme.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

constexpr double kTagRadius = 2;
constexpr int kLightGrey = 160;

double Slope(QPointF from, QPointF to) {
  // Two points at the same x count as level, which avoids a division by zero.
  return to.x() == from.x() ? 0 : (to.y() - from.y()) / (to.x() - from.x());
}

// Level at a turning point, else the harmonic mean of the slopes on both sides.
double Tangent(const QList<QPointF>& points, qsizetype i) {
  if (i == 0) return Slope(points[0], points[1]);
  const double before = Slope(points[i - 1], points[i]);
  if (i + 1 == points.size()) return before;
  const double after = Slope(points[i], points[i + 1]);
  // Slopes of 1 and 3 give 2 * 1 * 3 / 4 = 1.5, nearer the flatter side, which keeps the curve
  // from overshooting. Slopes that are 0 or differ in sign give 0, so the sum below the line is
  // never 0.
  return before * after <= 0 ? 0 : 2 * before * after / (before + after);
}

}  // namespace

QColor With_Opacity(Colour colour, double opacity) {
  QColor translucent = To_QColor(colour);
  translucent.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return translucent;
}

QColor Ink_On(Colour back) {
  return qGray(To_QColor(back).rgb()) > kLightGrey ? Qt::black : Qt::white;
}

QPen To_QPen(const Pen& pen) {
  constexpr std::array kStyles{Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                               Qt::DashDotDotLine};
  constexpr int kUserStyle = 7;
  if (pen.style == LineAttribute::kInvisible || pen.style == LineAttribute::kNoPen)
    return Qt::NoPen;
  Qt::PenStyle style = pen.style == kUserStyle ? Qt::DotLine : Qt::SolidLine;
  // Styles 0 to 4 pick from the table; 7 is dotted and other numbers fall back to solid.
  if (pen.style < std::ssize(kStyles)) style = kStyles[pen.style];
  return {To_QColor(pen.colour), static_cast<double>(std::max(pen.width, 1)), style, Qt::FlatCap};
}

double Sharp(double coordinate) { return std::floor(coordinate) + 0.5; }

void Add_Curve(QPainterPath& path, const QList<QPointF>& points, Curve curve) {
  if (points.empty()) return;
  // A path that has begun is joined by a straight line, so that a second edge can follow the first
  // in one outline.
  if (path.elementCount() == 0) {
    path.moveTo(points.front());
  } else {
    path.lineTo(points.front());
  }
  for (qsizetype i = 1; i < points.size(); ++i) {
    const QPointF from = points[i - 1];
    const QPointF to = points[i];
    if (curve == Curve::Spline) {
      // Control points lie a third of the way along x, on the tangents. From (0, 0) to (3, 6) with
      // a starting slope of 2, the first one is (1, 2).
      const double third = (to.x() - from.x()) / 3;
      path.cubicTo(from + third * QPointF(1, Tangent(points, i - 1)),
                   to - third * QPointF(1, Tangent(points, i)), to);
      continue;
    }
    // A step keeps the old value up to the new x and then jumps.
    if (curve == Curve::Step) path.lineTo(to.x(), from.y());
    path.lineTo(to);
  }
}

void Draw_Tag(QPainter& painter, const QRectF& box, const QString& text, const QColor& ink,
              const QColor& back, const QColor& border) {
  painter.setPen(border);
  painter.setBrush(back);
  // A visible border is moved in by half its width, so that it stays inside the box.
  const double inset = border.alpha() == 0 ? 0 : 0.5;
  painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kTagRadius, kTagRadius);
  painter.setPen(ink);
  painter.drawText(box, Qt::AlignCenter, text);
}

bool LabelRoom::IsFree(const QRectF& box) const {
  // Boxes that merely touch along an edge do not intersect, so labels may stand side by side.
  return std::ranges::none_of(taken_, [&](const QRectF& other) { return other.intersects(box); });
}

bool LabelRoom::Take(const QRectF& box) {
  if (!IsFree(box)) return false;
  taken_.push_back(box);
  return true;
}

}  // namespace kiv::chart
