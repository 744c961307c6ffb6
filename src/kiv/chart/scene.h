// A chart laid out for one size: where every pane, axis and point is. It points into the model, so
// it must be dropped when that changes.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>

#include "kiv/chart/series_view.h"

class QPainter;

namespace kiv::chart {

// The part of its X range that a pane shows, as fractions of the whole.
using Zoom = Range;
inline constexpr Zoom kWholeRange{0, 1};
using Zooms = std::array<Zoom, kMaxPanes>;
inline constexpr Zooms kNoZooms{kWholeRange, kWholeRange, kWholeRange};

// Good as long as its scene.
struct ScenePoint {
  size_t series = 0;
  size_t node = 0;

  friend bool operator==(ScenePoint, ScenePoint) = default;
};

// A slice, a funnel's stage or a radar's corner.
struct Figure {
  ScenePoint point;
  QPainterPath outline;
  QPointF centre;
  QString label;
};

struct RadarWeb {
  QPointF centre;
  double radius = 0;
  std::vector<QString> spokes;
  std::vector<Tick> rings;  // their positions are radii
};

struct PaneView {
  QPointF ToScreen(QPointF alongAndAcross) const {
    return rotated ? alongAndAcross.transposed() : alongAndAcross;
  }
  const SeriesView* FindSeries(size_t series) const;

  size_t index = 0;
  size_t leader = 0;  // a pane of volumes and averages shows the X range of their source's
  QRectF plot;
  bool rotated = false;
  std::array<AxisView, kAllAxes.size()> axes;
  std::vector<SeriesView> series;  // those with axes
  std::vector<Figure> figures;     // of the others
  std::optional<RadarWeb> web;
};

struct LegendEntry {
  QString text;
  Colour colour = 0;
  QRectF box;
};

class Scene {
 public:
  static constexpr double kMargin = 8;
  static constexpr double kTickLength = 4;
  static constexpr double kLabelPadding = 4;
  static constexpr double kSwatchSize = 9;

  Scene(const ChartModel& model, QSizeF size, const QFont& font, const Zooms& zooms = kNoZooms);
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const ChartModel& Model() const { return model_; }
  QRectF Bounds() const { return bounds_; }
  const QFont& Font() const { return font_; }
  const QFontMetricsF& Metrics() const { return metrics_; }
  QFont TitleFont(size_t position) const;
  const std::vector<QRectF>& TitleBoxes() const { return titleBoxes_; }
  const std::vector<LegendEntry>& Legend() const { return legend_; }
  const std::vector<PaneView>& Panes() const { return panes_; }

  // Of a label that stands at the pixel, outside the plot.
  QRectF AxisLabelBox(const PaneView& pane, const AxisView& axis, double pixel,
                      const QString& text) const;

  // --- Finding things (scene_search.cpp)

  // Only one with axes.
  const PaneView* PaneAt(QPointF at) const;
  std::optional<ScenePoint> PointAt(QPointF at) const;
  // By X, then by Y, then the earlier.
  std::optional<size_t> NearestNode(const PaneView& pane, const SeriesView& series,
                                    QPointF at) const;
  QPointF PixelOf(ScenePoint point) const;
  const PointGp& Node(ScenePoint point) const;
  std::optional<ScenePoint> Find(PointRef point) const;

 private:
  double LayOutTitles(double top);
  double LayOutLegend(double top);
  void BindSeries(PaneView& pane);
  void SetXRange(PaneView& pane, AxisNumber number, Zoom zoom);
  void SetYRange(PaneView& pane, AxisNumber number);
  void PlaceLines(PaneView& pane, AxisNumber number);
  void SetTicks(PaneView& pane, AxisNumber number);
  void PlacePanes(QRectF area);
  double Gutter(const PaneView& pane, Edge edge) const;

  const ChartModel& model_;
  QRectF bounds_;
  QFont font_;
  QFontMetricsF metrics_;
  std::vector<QRectF> titleBoxes_;
  std::vector<LegendEntry> legend_;
  std::vector<PaneView> panes_;
};

// The category's text on a text or date axis, else the formatted X.
std::string Argument_Text(const ChartAxis& axis, const PointGp& node);

}  // namespace kiv::chart
