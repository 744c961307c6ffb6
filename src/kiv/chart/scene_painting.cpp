/*
 * Paints a laid-out scene: background, titles and legend first, then pane by pane the grid,
 * series, lines, labels, axes, marks and figures. Plots, ranges and ticks come ready from the
 * scene, while the final spots of labels are settled here. For that, all panes share one
 * LabelRoom, which grants a box or refuses it. The order of painting is thus also an order of
 * rank: within a pane, labels of lines go before those of ticks, and these before the texts of
 * marks.
 */
#include "kiv/chart/scene_painting.h"

#include <cmath>

#include "kiv/chart/drawing.h"
#include "kiv/chart/figures.h"
#include "kiv/chart/model/marks.h"
#include "kiv/chart/series_painting.h"
#include "kiv/chart/value_text.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/interpreter/settings.h"

namespace kiv::chart {
namespace {

constexpr int kDashed = 1;
constexpr int kMostMinorTicks = 20;
constexpr double kMarkRadius = 3;
constexpr double kMarkLabelGap = 6;

// Paints a single pane. Apart from the plot's rectangle it holds references, so painter, scene,
// pane and room must outlive it.
class PanePainter {
 public:
  PanePainter(QPainter& painter, const Scene& scene, const PaneView& pane, LabelRoom& room)
      : painter_(painter),
        scene_(scene),
        pane_(pane),
        plot_(pane.plot),
        colours_(scene.Model().Colours()),
        room_(room) {}

  void Paint() {
    painter_.fillRect(plot_, To_QColor(colours_.paneBack));
    // One axis per direction draws a grid, the secondary one only if the primary is unused. Y goes
    // first, because its filled bands would cover the lines of X.
    PaintGrid(pane_.axes[kAxisY].used ? kAxisY : kSecondaryY);
    PaintGrid(pane_.axes[kAxisX].used ? kAxisX : kSecondaryX);
    painter_.setPen(To_QColor(colours_.paneBorder));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(plot_.adjusted(-0.5, -0.5, 0.5, 0.5));
    for (const SeriesView& view : pane_.series) Paint_Series(painter_, scene_.Model(), pane_, view);

    // Whatever comes first keeps its room.
    for (const AxisView& axis : pane_.axes) {
      for (const LineView& line : axis.lines) PaintLine(axis, line);
    }
    // A loop of its own, so that no line of this pane is drawn across a label.
    for (const AxisView& axis : pane_.axes) {
      for (const LineView& line : axis.lines) PaintLineLabels(axis, line);
    }
    for (const AxisView& axis : pane_.axes) {
      if (axis.labelled) PaintAxis(axis);
    }
    for (const SeriesView& view : pane_.series) PaintMarks(view);
  }

 private:
  QLineF Across(const AxisView& axis, double position) const {
    const double at = Sharp(axis.ToPixel(position));
    return axis.IsVertical() ? QLineF(plot_.left(), at, plot_.right(), at)
                             : QLineF(at, plot_.top(), at, plot_.bottom());
  }

  void PaintGrid(AxisNumber number) {
    const AxisView& axis = pane_.axes[number];
    if (colours_.interlaced != kColourNone && !Is_X_Axis(number)) {
      // Fills every second gap: ticks at 0, 10, 20 and 30 give bands from 0 to 10 and from 20 to
      // 30. With an odd number of ticks the last band runs to the end of the range.
      for (size_t i = 0; i < axis.ticks.size(); i += 2) {
        const double to = i + 1 < axis.ticks.size() ? axis.ticks[i + 1].position : axis.range.high;
        // The start of one line and the end of the other are opposite corners of the band. They
        // may come in either order, as pixels can fall while values rise, hence normalized().
        const QRectF band(Across(axis, axis.ticks[i].position).p1(), Across(axis, to).p2());
        painter_.fillRect(band.normalized() & plot_, To_QColor(colours_.interlaced));
      }
    }
    painter_.setPen(To_QColor(colours_.gridLines));
    for (const Tick& tick : axis.ticks) painter_.drawLine(Across(axis, tick.position));
  }

  // From the plot's edge outwards.
  QLineF TickLine(const AxisView& axis, double pixel, double length) const {
    const double at = Sharp(pixel);
    switch (axis.edge) {
      case Edge::Left: return {plot_.left() - 0.5, at, plot_.left() - 0.5 - length, at};
      case Edge::Right: return {plot_.right() + 0.5, at, plot_.right() + 0.5 + length, at};
      case Edge::Top: return {at, plot_.top() - 0.5, at, plot_.top() - 0.5 - length};
      default: return {at, plot_.bottom() + 0.5, at, plot_.bottom() + 0.5 + length};
    }
  }

  void PaintAxis(const AxisView& axis) {
    constexpr double kMajor = Scene::kTickLength - 2;
    painter_.setPen(To_QColor(colours_.axisLine));
    // Ticks of length 0 serve to get the two end points of the axis line at the plot's edge.
    painter_.drawLine(TickLine(axis, axis.lowPixel, 0).p1(),
                      TickLine(axis, axis.highPixel, 0).p1());
    const int minorCount = std::min(axis.axis->minorCount, kMostMinorTicks);
    for (size_t i = 0; i < axis.ticks.size(); ++i) {
      const double pixel = axis.ToPixel(axis.ticks[i].position);
      // Set again for each tick, since drawing the label before has left the text colour in the
      // pen.
      painter_.setPen(To_QColor(colours_.axisLine));
      for (int minor = 1; minor <= minorCount && i + 1 < axis.ticks.size(); ++minor) {
        const double gap = axis.ToPixel(axis.ticks[i + 1].position) - pixel;
        // With 4 minor ticks and a gap of 50 pixels, the marks stand at 10, 20, 30 and 40.
        painter_.drawLine(TickLine(axis, pixel + gap * minor / (minorCount + 1), kMajor / 2));
      }
      const QRectF box = scene_.AxisLabelBox(pane_, axis, pixel, axis.ticks[i].label);
      // A label without room is left out along with its major tick. The box is shrunk by its
      // padding first, so that neighbours may overlap in their blank margins.
      if (!room_.Take(box.adjusted(Scene::kLabelPadding, 2, -Scene::kLabelPadding, -2))) continue;
      painter_.drawLine(TickLine(axis, pixel, kMajor));
      painter_.setPen(To_QColor(colours_.axisText));
      painter_.drawText(box, Qt::AlignCenter, axis.ticks[i].label);
    }
    if (!axis.axis->title.empty()) PaintAxisTitle(axis);
  }

  void PaintAxisTitle(const AxisView& axis) {
    const double height = scene_.Metrics().height();
    // Titles of vertical axes stand at the chart's outer edge, whatever the width of the labels;
    // those of horizontal ones keep a fixed distance from the plot.
    const double inset = Scene::kMargin + height / 2;
    const double beyondLabels = Scene::kTickLength + Scene::kLabelPadding + 1.5 * height;
    QPointF centre = plot_.center();
    switch (axis.edge) {
      case Edge::Left: centre.setX(inset); break;
      case Edge::Right: centre.setX(scene_.Bounds().width() - inset); break;
      case Edge::Top: centre.setY(plot_.top() - beyondLabels); break;
      case Edge::Bottom: centre.setY(plot_.bottom() + beyondLabels); break;
    }
    painter_.save();
    // The origin moves to the title's centre before the turn, so the text can be laid out around
    // 0, 0 for all four edges.
    painter_.translate(centre.toPoint());
    if (axis.IsVertical()) painter_.rotate(axis.edge == Edge::Left ? -90 : 90);
    painter_.setPen(To_QColor(colours_.axisText));
    painter_.drawText(
        QRectF(-axis.Length() / 2, -height / 2, axis.Length(), height), Qt::AlignCenter,
        scene_.Metrics().elidedText(To_QString(axis.axis->title), Qt::ElideRight, axis.Length()));
    painter_.restore();
  }

  Pen PenOf(const LineView& line) const {
    Pen pen = line.placed.line->style.pen.value_or(Pen{colours_.axisText, 1, kDashed});
    // The colour of the placed line wins over that of the style's pen and over the default.
    pen.colour = line.placed.colour.value_or(pen.colour);
    return pen;
  }

  void PaintLine(const AxisView& axis, const LineView& line) {
    painter_.setPen(To_QPen(PenOf(line)));
    painter_.drawLine(Across(axis, line.position));
  }

  // A label whose place is taken moves aside.
  std::optional<QRectF> FindRoom(const QRectF& box, bool vertically) {
    // A box 19 high tries offsets of 0, 10, -10, 20, -20, 30 and -30 pixels. If all fail, the
    // label isn't drawn.
    for (double shift : {0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5}) {
      const QRectF moved = vertically ? box.translated(0, std::round(shift * (box.height() + 1)))
                                      : box.translated(std::round(shift * (box.width() + 1)), 0);
      // The bounds are tested first, so that a box outside the chart doesn't use up room.
      if (scene_.Bounds().contains(moved) && room_.Take(moved)) return moved;
    }
    return std::nullopt;
  }

  // Left and top win when the box is larger than the plot, so the start of the text stays in view.
  QRectF InsidePlot(QRectF box) const {
    box.moveLeft(
        std::round(std::max(std::min(box.left(), plot_.right() - box.width()), plot_.left())));
    box.moveTop(
        std::round(std::max(std::min(box.top(), plot_.bottom() - box.height()), plot_.top())));
    return box;
  }

  void PaintLineLabels(const AxisView& axis, const LineView& line) {
    const LineStyle& style = line.placed.line->style;
    const Colour colour = PenOf(line).colour;
    const double pixel = axis.ToPixel(line.position);
    if (!line.tag.isEmpty()) {
      const Colour back = style.tagBack.value_or(colour);
      const double opacity = 1 - Runtime_Settings().secondTransparency / 100.0;
      const QRectF wanted = scene_.AxisLabelBox(pane_, axis, pixel, line.tag);
      if (const auto box = FindRoom(wanted, axis.IsVertical())) {
        Draw_Tag(painter_, *box, line.tag, style.tagText ? To_QColor(*style.tagText) : Ink_On(back),
                 With_Opacity(back, opacity));
      }
    }
    if (line.caption.isEmpty()) return;
    QRectF wanted = scene_.AxisLabelBox(pane_, axis, pixel, line.caption);
    // The box was asked for its size only. A caption sits just above a horizontal line at the
    // plot's left, or just right of a vertical one at the top.
    wanted.moveTopLeft(axis.IsVertical() ? QPointF(plot_.left() + 2, pixel - wanted.height() - 1)
                                         : QPointF(pixel + 2, plot_.top() + 2));
    if (const auto box = FindRoom(InsidePlot(wanted), true)) {
      Draw_Tag(painter_, *box, line.caption, To_QColor(style.text.value_or(colour)),
               With_Opacity(style.textBack.value_or(colours_.paneBack),
                            Runtime_Settings().firstTransparency / 100.0));
    }
  }

  void PaintMarks(const SeriesView& view) {
    // The test for an empty stretch also protects the end - 1 below.
    if (view.series->calcLines.empty() || view.shown.size() == 0) return;
    if (view.IsDense()) {
      // Peaks would be too many to read.
      PaintMark(view, view.shown.first);
      PaintMark(view, view.shown.end - 1);
      return;
    }
    for (size_t node = view.shown.first; node < view.shown.end; ++node) PaintMark(view, node);
  }

  void PaintMark(const SeriesView& view, size_t node) {
    const ChartCalcLine* mark = Mark_Of(*view.series, node);
    if (mark == nullptr) return;
    const bool below = mark->kind == CalcLineKind::Valleys;
    QPointF anchor = view.Anchor(node);
    // On a series with four values, Valleys sit at the low and the kinds before it in the enum at
    // the high. The anchor is changed before ToScreen, while its Y still means the value, so this
    // holds for rotated panes too.
    if (view.series->ShowsFourValues() && mark->kind <= CalcLineKind::Valleys) {
      anchor.setY(view.y->ToPixel(view.Nodes()[node].values[below ? kLow : kHigh]));
    }
    const QPointF at = pane_.ToScreen(anchor);
    // Shown nodes can lie outside the range, as the stretch reaches past it. One pixel of
    // tolerance keeps those right on the border.
    if (!plot_.adjusted(-1, -1, 1, 1).contains(at)) return;
    const Colour colour = scene_.Model().NodeColour(view.index, node);
    // The pane's own colour as outline sets the dot off from the line beneath it.
    painter_.setPen(To_QColor(colours_.paneBack));
    painter_.setBrush(To_QColor(colour));
    painter_.drawEllipse(at, kMarkRadius + 0.5, kMarkRadius + 0.5);

    const PointGp& point = view.Nodes()[node];
    const QString text = To_QString(Expand_Label_Template(
        mark->text, view.series->YAxis(), point.AverageValue(view.series->NodeMask()), &point,
        [this](AxisNumber axis, double value) {
          return Format_Axis_Value(*pane_.axes[axis].axis, value);
        }));
    if (text.isEmpty()) return;
    // Only the size of this box is used; the next line puts it under the dot for Valleys and over
    // it for the rest.
    QRectF box = scene_.AxisLabelBox(pane_, *view.y, 0, text);
    box.moveCenter(at + QPointF(0, (below ? 1 : -1) * (box.height() / 2 + kMarkLabelGap)));
    box = InsidePlot(box);
    // The dot is already painted, so a point without room for its text keeps its mark.
    if (!room_.Take(box)) return;
    Draw_Tag(painter_, box, text, To_QColor(colours_.legendText), To_QColor(colours_.paneBack),
             To_QColor(colour));
  }

  QPainter& painter_;
  const Scene& scene_;
  const PaneView& pane_;
  const QRectF plot_;
  const ChartColours& colours_;
  LabelRoom& room_;
};

void Paint_Titles(QPainter& painter, const Scene& scene) {
  const ChartColours& colours = scene.Model().Colours();
  for (size_t i = 0; i < scene.TitleBoxes().size(); ++i) {
    const QRectF& box = scene.TitleBoxes()[i];
    painter.setFont(scene.TitleFont(i));
    painter.setPen(To_QColor(i == 0 ? colours.titleText : colours.axisText));
    painter.drawText(
        box, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(painter.font())
            .elidedText(To_QString(scene.Model().Titles()[i]), Qt::ElideRight, box.width()));
  }
  // The legend and the panes paint with the font they find, so the scene's own must be back before
  // they start.
  painter.setFont(scene.Font());
}

void Paint_Legend(QPainter& painter, const Scene& scene) {
  const ChartColours& colours = scene.Model().Colours();
  QRectF whole;
  for (const LegendEntry& entry : scene.Legend()) whole |= entry.box;
  // With no entries the union stays empty, and no background is drawn.
  if (colours.legendBack != kColourNone && !whole.isEmpty()) {
    Draw_Tag(painter, whole.adjusted(-Scene::kLabelPadding, 0, Scene::kLabelPadding, 0), {}, {},
             To_QColor(colours.legendBack), To_QColor(colours.border));
  }
  for (const LegendEntry& entry : scene.Legend()) {
    const QPointF corner(entry.box.left(), entry.box.center().y() - Scene::kSwatchSize / 2);
    Draw_Tag(painter, {corner.toPoint(), QSizeF(Scene::kSwatchSize, Scene::kSwatchSize)}, {}, {},
             To_QColor(entry.colour));
    painter.setPen(To_QColor(colours.legendText));
    // The box holds swatch, padding and text, so aligning to the right leaves the swatch free at
    // the left.
    painter.drawText(entry.box, Qt::AlignRight | Qt::AlignVCenter, entry.text);
  }
}

}  // namespace

void Paint_Scene(QPainter& painter, const Scene& scene) {
  const ChartColours& colours = scene.Model().Colours();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(To_QColor(colours.border));
  painter.fillRect(scene.Bounds(), To_QColor(colours.background));
  // The inset of half a pixel puts the border on pixel centres, which keeps it crisp under
  // antialiasing.
  painter.drawRect(scene.Bounds().adjusted(0.5, 0.5, -0.5, -0.5));
  Paint_Titles(painter, scene);
  Paint_Legend(painter, scene);

  // Shared by all panes, because tags and tick labels lie outside their plots and could meet those
  // of the next pane.
  LabelRoom room;
  for (const PaneView& pane : scene.Panes()) {
    // A pane without bound series gets no plot or axes, but may still have figures, such as a
    // pie's slices.
    if (!pane.series.empty()) PanePainter(painter, scene, pane, room).Paint();
    Paint_Figures(painter, scene, pane);
  }
}

}  // namespace kiv::chart
