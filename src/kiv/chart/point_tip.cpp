/*
 * Builds the rich text that describes one point of a laid-out scene. The point leads to its
 * series, the series to its pane, and the pane's axes decide how the numbers are written. The rows
 * then go into a table in the model's tip colours.
 */
#include "kiv/chart/point_tip.h"

#include "kiv/chart/value_text.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

// Labels come from records, and may hold anything.
QString Cell(std::string_view text, const QString& attributes = {}) {
  // The text is escaped but the attributes go in as markup, so they must never come from a record.
  return "<td align='center'" + attributes + ">" + To_QString(text).toHtmlEscaped() + "</td>";
}

QString Table(const QString& rows, const ChartColours& colours) {
  // The rows are added after arg() has run, so a "%1" inside a label stays as it is.
  return QString(
             "<table cellspacing='0' cellpadding='2' border='1' bgcolor='%1' style='color:%2; "
             "border-color:%3; border-style:solid; border-collapse:collapse; "
             "white-space:pre; font-family:Arial; font-size:11px'>")
             .arg(To_QColor(colours.tipBack).name(), To_QColor(colours.tipText).name(),
                  To_QColor(colours.tipBorder).name()) +
         rows + "</table>";
}

}  // namespace

QString Build_Point_Tooltip(const Scene& scene, ScenePoint point) {
  const ChartModel& model = scene.Model();
  const ChartSeriesSlot& series = model.Series(point.series);
  const PaneView& pane = scene.Panes()[series.pane];
  const ChartAxis& xAxis = *pane.axes[series.XAxis()].axis;
  const PointGp& node = scene.Node(point);
  const std::string argument =
      xAxis.valueType == ChartValueType::Text ? node.label : Format_Axis_Value(xAxis, node.X());
  auto valueText = [&](ValueIndex value) {
    return Format_Axis_Value(*pane.axes[series.YAxis()].axis, node.values[value]);
  };

  if (!series.ShowsFourValues()) {
    const std::string text = "(" + argument + ", " + valueText(series.MainValue()) + ")";
    return Table("<tr>" + Cell(text) + "</tr>", model.Colours());
  }
  QString rows;
  // The first pair is spelled out to give the list its element type; the bare braces can't.
  for (const auto& [letter, value] :
       {std::pair{"O", kOpen}, {"H", kHigh}, {"L", kLow}, {"C", kClose}}) {
    rows += "<tr>" + Cell(letter, " style='font-weight:bold'") + Cell(valueText(value)) + "</tr>";
  }
  return Table(rows + "<tr>" + Cell(argument, " colspan='2'") + "</tr>", model.Colours());
}

}  // namespace kiv::chart
