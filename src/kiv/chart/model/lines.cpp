/*
 * Collects the constant lines of one axis and fills in their labels. Lines_On_Axis takes the
 * axis's own shown lines first, then those of the visible series that lie in the pane and use the
 * axis. A map by number holds them, so a later line replaces an earlier one with the same number,
 * and the result comes out in ascending order. A series line gets its value from the statistics or
 * from one point; that point stays with the placed line, so that its coordinates can be passed to
 * Expand_Label_Template.
 */
#include "kiv/chart/model/lines.h"

#include <map>

namespace kiv::chart {
namespace {

struct Placement {
  double value = 0;
  const PointGp* point = nullptr;
};

bool Has_Five_Values(const ChartSeriesSlot& series) {
  return !series.IsCandles() && series.valueMask == kFiveValues;
}

// The mean of the means of the carried Y values: if Y1 averages 4 and Y2 averages 8, a mask with
// both gives 6. A candle series counts Y1 alone, the price of its points.
double Mean_Of_Y(const ChartSeriesSlot& series) {
  PointGp means;
  for (ValueIndex value : kYValues) means.values[value] = series.GetStatistics().Mean(value);
  return series.IsCandles() ? means.values[kY1] : means.AverageValue(series.valueMask);
}

// With five values the maximum and minimum are picked by the close, and Y_Of then takes that
// point's high or low: closes of 10 and 12 with highs of 15 and 13 put the maximum at 13. First
// and last pass over mirrors but not over skipped points, which only the statistics leave out.
const PointGp* Point_Of(const ChartSeriesSlot& series, const ChartConstantLine& line) {
  const PointList& points = series.Points();
  const ValueIndex measure = line.onXAxis ? kX : Has_Five_Values(series) ? kClose : kY1;
  if (line.kind == LineKind::Maximum) return series.GetStatistics().maxPoint[measure];
  if (line.kind == LineKind::Minimum) return series.GetStatistics().minPoint[measure];
  const auto end =
      line.kind == LineKind::First ? points.RealFrom(0) : points.RealBefore(points.size());
  return end ? &points[*end] : nullptr;
}

double Y_Of(const ChartSeriesSlot& series, LineKind kind, const PointGp& point) {
  if (kind == LineKind::Maximum) return series.HighOf(point);
  if (kind == LineKind::Minimum) return series.LowOf(point);
  if (series.IsCandles()) return point.values[kY1];
  if (Has_Five_Values(series)) return point.values[kind == LineKind::First ? kOpen : kClose];
  return point.AverageValue(series.valueMask);
}

std::optional<Placement> Place(const ChartSeriesSlot& series, const ChartConstantLine& line) {
  if (!line.shown || series.Points().empty()) return std::nullopt;
  // A fixed line and a mean belong to no single point, so theirs stays null and their labels end
  // before $(x) or $(y).
  if (line.kind == LineKind::Fixed) return Placement{line.value};
  if (line.kind == LineKind::Mean) {
    return Placement{line.onXAxis ? series.GetStatistics().Mean(kX) : Mean_Of_Y(series)};
  }
  const PointGp* point = Point_Of(series, line);
  if (point == nullptr) return std::nullopt;
  return Placement{line.onXAxis ? point->X() : Y_Of(series, line.kind, *point), point};
}

// The last price takes the colour of the last candle.
std::optional<Colour> Colour_Of(const ChartModel& model, size_t index,
                                const ChartConstantLine& line) {
  const ChartSeriesSlot& series = model.Series(index);
  if (line.onXAxis || line.kind != LineKind::Last || !series.ShowsFourValues() ||
      series.Nodes().empty()) {
    return std::nullopt;
  }
  // The test for empty nodes above keeps this subtraction from wrapping round.
  return model.NodeColour(index, series.Nodes().size() - 1);
}

using LinesByNumber = std::map<int, PlacedLine>;

void Add_Series_Lines(const ChartModel& model, size_t pane, AxisNumber axis, LinesByNumber& lines) {
  for (size_t index = 0; index < model.SeriesCount(); ++index) {
    const ChartSeriesSlot& series = model.Series(index);
    if (!series.visible) continue;
    for (const ChartConstantLine& line : series.constantLines) {
      if (line.kind < LineKind::Maximum || line.kind > LineKind::Fixed) return;
      if (series.pane != pane || axis != (line.onXAxis ? series.XAxis() : series.YAxis())) continue;
      // A line that is not shown gets no place, so it does not push out another line with its
      // number.
      if (const auto place = Place(series, line)) {
        lines[line.number] = {&line, place->value, place->point, Colour_Of(model, index, line)};
      }
    }
  }
}

std::string Point_Value_Text(std::string_view name, AxisNumber axis, const PointGp& point,
                             const AxisFormatter& format) {
  static const std::map<std::string_view, ValueIndex> kNames{
      {"y", kY1}, {"y1", kY1}, {"y2", kY2}, {"y3", kY3}, {"y4", kY4}};
  // A coordinate that runs across the label's axis is formatted by the primary axis: $(x) on a
  // secondary Y axis uses kAxisX.
  if (name == "x") return format(axis == kSecondaryX ? kSecondaryX : kAxisX, point.X());
  const auto named = kNames.find(name);
  if (named == kNames.end()) return {};
  return format(axis == kSecondaryY ? kSecondaryY : kAxisY, point.values[named->second]);
}

}  // namespace

std::vector<PlacedLine> Lines_On_Axis(const ChartModel& model, size_t pane, AxisNumber axis) {
  LinesByNumber byNumber;
  for (const ChartConstantLine& line : model.GetAxis(pane, axis).constantLines) {
    if (line.shown) byNumber[line.number] = {.line = &line, .value = line.value};
  }
  Add_Series_Lines(model, pane, axis, byNumber);

  std::vector<PlacedLine> lines;
  for (const auto& [number, line] : byNumber) lines.push_back(line);
  return lines;
}

std::string Expand_Label_Template(std::string_view text, AxisNumber axis, double value,
                                  const PointGp* point, const AxisFormatter& format) {
  constexpr std::string_view kOpening = "$(";
  std::string result;
  while (true) {
    const size_t opening = text.find(kOpening);
    const size_t closing = opening == text.npos ? text.npos : text.find(')', opening);
    // An opening without a closing bracket stays in the label as plain text.
    if (closing == text.npos) return result.append(text);

    const size_t nameStart = opening + kOpening.size();
    const std::string_view name = text.substr(nameStart, closing - nameStart);
    result += text.substr(0, opening);
    if (name == "v") {
      result += format(axis, value);
    } else if (point != nullptr) {
      result += Point_Value_Text(name, axis, *point, format);
    } else {
      // The text before the placeholder is already in the result: "Top $(v) at $(x)" with a value
      // formatted as 5 and no point gives "Top 5 at ".
      return result;
    }
    text.remove_prefix(closing + 1);
  }
}

}  // namespace kiv::chart
