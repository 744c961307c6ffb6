/*
 * Places the parts of a chart in a record: the chart leads through pointer slots to its panes and
 * to a linked list of series, a pane to its axes, and an axis to an array of lines. Offsets count
 * from the start of the structure being described. They are the stored format itself, so moving
 * one changes how existing records read.
 */
#include <algorithm>

#include "qz/program/chart_def.h"
#include "qz/program/format/object_layout.h"

namespace kiv {

void Describe(Layout& at, ChartAxisLineDef& line) {
  at.Number(0, line.kind);
  at.Number(4, line.label);
  at.Code(8, line.value);
  at.Code(16, line.text);
  at.Code(24, line.condition);
  at.Code(32, line.style);
}

void Describe(Layout& at, ChartAxisDef& axis) {
  at.Number(0, axis.flags);
  at.Code(4, axis.mode);
  at.Code(12, axis.title);
  at.Code(20, axis.numberFormat);
  at.Code(28, axis.minimum);
  at.Code(36, axis.maximum);
  at.Code(44, axis.marginPercent);
  at.Code(52, axis.minimumSpan);
  at.Code(60, axis.powerOfTen);
  at.Unused(68, 2 * kSlotSize);
  at.Array<uint32_t>(84, 88, axis.lines);
}

void Describe(Layout& at, ChartPaneDef& pane) {
  for (size_t i = 0; i < pane.axes.size(); ++i) at.Pointer(i * kSlotSize, pane.axes[i]);
  at.Number(40, pane.heightPercent);
}

void Describe(Layout& at, ChartSeriesLineDef& line) {
  at.Number(0, line.number);
  at.Code(4, line.text);
  at.Code(12, line.condition);
  at.Code(20, line.style);
  at.Number(28, line.kind);
}

namespace {

// A series has places for four lines of a sort, and a count of those in use.
template <typename Line, typename DescribePlace>
void Describe_Lines(Layout& at, size_t countOffset, std::vector<Line>& lines,
                    DescribePlace describe) {
  auto count = static_cast<uint32_t>(lines.size());
  at.Number(countOffset, count);
  // All four places are described whatever the count, because measuring runs on an empty vector
  // and would otherwise reserve no bytes for them.
  lines.resize(ChartSeriesDef::kMaxLines);
  for (size_t i = 0; i < lines.size(); ++i) describe(i, i < count, lines[i]);
  // When decoding, count comes from the record: a stored 7 keeps four lines, a stored 2 drops the
  // last two.
  lines.resize(std::min<size_t>(count, lines.size()));
}

}  // namespace

void Describe(Layout& at, ChartSeriesDef& series) {
  at.Number(0, series.flags);
  at.Code(4, series.name);
  for (size_t i = 0; i < series.values.size(); ++i) at.Code(12 + i * kSlotSize, series.values[i]);
  at.Code(52, series.textX);
  at.Code(60, series.textY);
  Describe_Lines(at, 68, series.lines, [&](size_t i, bool used, ChartSeriesLineDef& line) {
    at.Pointer(72 + i * kSlotSize, used, line);
  });
  Describe_Lines(at, 104, series.calcLines, [&](size_t i, bool /*used*/, ChartCalcLineDef& line) {
    at.Number(108 + i * sizeof line.kind, line.kind);
    at.Code(124 + i * kSlotSize, line.text);
    at.Code(156 + i * kSlotSize, line.condition);
    at.Code(188 + i * kSlotSize, line.procedure);
  });
  at.Code(220, series.style);
  at.Code(228, series.hidden);
  at.Code(236, series.exclusion);
  at.Code(244, series.firstPoints);
  at.Code(252, series.visibility);
  at.Code(260, series.parameter);
  at.Code(268, series.candleWidth);
  at.Number(276, series.xAxis);
  at.Number(278, series.yAxis);
  at.Number(280, series.file);
  at.Number(282, series.view);
  at.Next(284);
}

void Describe(Layout& at, ChartDef& chart) {
  at.Number(0, chart.flags);
  at.Number(2, chart.seriesCount);
  at.Code(4, chart.appearanceFile);
  at.Code(12, chart.mode);
  at.Code(20, chart.style);
  for (size_t i = 0; i < chart.panes.size(); ++i) at.Pointer(28 + i * kSlotSize, chart.panes[i]);
  // The list ends at the first series whose slot at 284 is null; seriesCount does not steer it.
  at.Chain(52, chart.series);
}

}  // namespace kiv
