// Small things that all the painting of a chart shares.
#pragma once

#include <QPainter>
#include <QPainterPath>

#include "kiv/chart/model/axis.h"
#include "kiv/chart/model/series_style.h"

namespace kiv::chart {

QColor With_Opacity(Colour colour, double opacity);
// Black or white, whichever can be read on it.
QColor Ink_On(Colour back);
QPen To_QPen(const Pen& pen);

// The middle of its pixel, where a thin line stays sharp.
double Sharp(double coordinate);

// A spline never swings beyond its points. `path` is continued if it has begun.
void Add_Curve(QPainterPath& path, const QList<QPointF>& points, Curve curve);

void Draw_Tag(QPainter& painter, const QRectF& box, const QString& text, const QColor& ink,
              const QColor& back, const QColor& border = Qt::transparent);

// The room taken by labels, so that none is drawn over another.
class LabelRoom {
 public:
  bool IsFree(const QRectF& box) const;
  // False when it is not free.
  bool Take(const QRectF& box);

 private:
  std::vector<QRectF> taken_;
};

}  // namespace kiv::chart
