/*
 * Turns the statistics of the series into what the axes show. ComputeAxisRange gathers the
 * extremes of an axis, ComputeViewRange widens them by a margin or takes the fixed limits, and
 * ToCategories restates a date range as positions among the nodes. ApplyPaneRanges stores the
 * result as the axis' view, so the data range has to be computed before it. Pane heights and the
 * renewal of date labels are settled here as well.
 */
#include <cmath>
#include <span>

#include "kiv/chart/model/chart_model.h"

namespace kiv::chart {
namespace {

constexpr int kWholeHeight = 100;
constexpr double kEmptyCategories = 10;
constexpr double kLoneCategoryStep = 10;
constexpr size_t kToleratedNewPoints = 4;

void Include_Value(ChartAxis& axis, const Statistics& statistics, ValueIndex value) {
  // The exchange marks the range as valid and tells whether it was so before. If not, the zeros in
  // the axis are no data and must not enter the minimum or maximum.
  const bool isFirst = !std::exchange(axis.rangeValid, true);
  axis.dataMin = isFirst ? statistics.Min(value) : std::min(axis.dataMin, statistics.Min(value));
  axis.dataMax = isFirst ? statistics.Max(value) : std::max(axis.dataMax, statistics.Max(value));
  axis.dataMean = isFirst ? statistics.Mean(value) : (axis.dataMean + statistics.Mean(value)) / 2;
}

void Share_Settings(const ChartAxis& from, ChartAxis& to) {
  if (to.numberFormat.empty() && !from.numberFormat.empty()) {
    to.numberFormat = from.numberFormat;
    to.decimals = from.decimals;
    to.separators = from.separators;
  }
  if (to.title.empty()) to.title = from.title;
  to.rangeValid = from.rangeValid;
  to.reversed = from.reversed;
  to.valueType = from.valueType;
  to.minorCount = from.minorCount;
}

bool Needs_New_Labels(const ChartAxis& axis, const ChartSeriesSlot& series, int width) {
  const DateLabelLayout& layout = axis.dateLabels;
  if (series.Nodes().empty() || layout.labels.empty() || layout.width != width) return true;
  if (axis.labelsLastPoint && layout.labels.back().x != series.Nodes().back().X()) return true;
  const size_t count = series.Points().size();
  // The counts are unsigned, so the smaller is taken from the larger. Labels laid out for 100
  // points stay up to 104 and are renewed at 105; those for 20 points stay at 22 and are renewed
  // at 23.
  const size_t drift = std::max(count, layout.pointCount) - std::min(count, layout.pointCount);
  return drift > kToleratedNewPoints || drift * 10 >= count;
}

}  // namespace

void ChartModel::ComputeAxisRanges() {
  for (size_t pane = 0; pane < paneCount_; ++pane) {
    for (AxisNumber axis : kAllAxes) ComputeAxisRange(pane, axis);
  }
}

void ChartModel::ComputeAxisRange(size_t pane, AxisNumber number) {
  ChartAxis& axis = GetAxis(pane, number);
  axis.rangeValid = false;
  axis.dataMin = axis.dataMax = axis.dataMean = 0;
  for (size_t i = 0; i < seriesCount_; ++i) {
    const ChartSeriesSlot& series = slots_[i];
    if (series.pane != pane || !series.visible || series.IsDerived()) continue;
    for (ValueIndex value : kAllValues) {
      const bool isOnAxis = number == (value == kX ? series.XAxis() : series.YAxis());
      // Of a candle series only X and the first Y value widen the range.
      const bool isPlotted = series.Carries(value) && (value <= kY1 || !series.IsCandles());
      if (isOnAxis && isPlotted && series.GetStatistics().count > 0) {
        Include_Value(axis, series.GetStatistics(), value);
      }
    }
  }
}

// A percentage of the span or, without a span, of the value itself; which a date cannot give.
double ChartModel::MarginOf(const ChartAxis& axis, double span, double value) {
  const double least = axis.minimumSpan == 0 ? 0 : ConvertAxisInterval(axis, axis.minimumSpan);
  if (span == 0 && Is_Temporal(axis.valueType)) {
    if (least > 0) return least;
    return axis.valueType == ChartValueType::Date ? 1 : kOneMinute;
  }
  // At 10 percent a span of 50 gives a margin of 5, and a lone value of 200 gives 20. A
  // minimumSpan sets the least margin.
  const double margin = (span != 0 ? span : std::abs(value)) * axis.marginPercent / 100;
  return axis.minimumSpan == 0 ? margin : std::max(margin, least);
}

std::optional<Range> ChartModel::ComputeViewRange(const ChartAxis& axis) {
  if (axis.valueType == ChartValueType::Text) return std::nullopt;
  auto fixedRange = [&] {
    return Range{ConvertAxisValue(axis, axis.fixedMin), ConvertAxisValue(axis, axis.fixedMax)};
  };
  if (axis.marginPercent == 0) {
    // The maximum alone decides here: a fixedMin without it is ignored, while a fixedMax counts
    // even with a fixedMin of 0.
    return axis.fixedMax != 0 ? std::optional(fixedRange()) : std::nullopt;
  }

  Range view{axis.dataMin, axis.dataMax};
  // Two zeros are read as an axis without data. A single fixed limit then becomes both ends, and
  // the margin opens them up again.
  if (axis.dataMin == 0 && axis.dataMax == 0) {
    if (axis.fixedMin != 0 && axis.fixedMax != 0) return fixedRange();
    if (axis.fixedMin == 0 && axis.fixedMax == 0) return std::nullopt;
    view.low = view.high =
        ConvertAxisValue(axis, axis.fixedMax != 0 ? axis.fixedMax : axis.fixedMin);
  }
  const double margin = MarginOf(axis, view.Span(), view.high);
  // Half the margin goes to each end, so data from 100 to 150 with a margin of 5 shows as 97.5 to
  // 152.5.
  return Range{view.low - margin / 2, view.high + margin / 2};
}

Range ChartModel::ToCategories(size_t pane, AxisNumber number, Range view) const {
  const std::optional<size_t> leader = LeadingSeries(pane, number);
  const size_t count = leader ? slots_[*leader].Nodes().size() : 0;
  if (count == 0) return {0, kEmptyCategories};

  const ChartAxis& axis = GetAxis(pane, number);
  const double span = axis.dataMax - axis.dataMin;
  // Nodes stand at equal distances whatever their dates, so a date is placed by the average step.
  // Five nodes from 100 to 108 have a step of 2, and a view from 99 to 109 becomes -0.5 to 4.5.
  const double step = count > 1 && span > 0 ? span / (count - 1) : kLoneCategoryStep;
  return {(view.low - axis.dataMin) / step, (view.high - axis.dataMin) / step};
}

void ChartModel::ApplyPaneRanges(size_t pane) {
  for (AxisNumber number : kAllAxes) {
    ChartAxis& axis = GetAxis(pane, number);
    axis.view = axis.rangeSet ? ComputeViewRange(axis) : std::nullopt;
    if (axis.view && Is_X_Axis(number) && Has_Date(axis.valueType)) {
      axis.view = ToCategories(pane, number, *axis.view);
    }
  }
  OnChanged();
}

void ChartModel::RefreshRanges(size_t pane) {
  OnChanged();
  for (AxisNumber axis : kAllAxes) {
    if (GetAxis(pane, axis).rangeValid) AskAxisRange(pane, axis);
  }
  ApplyPaneRanges(pane);
}

void ChartModel::ApplyAxisFormat(size_t pane, AxisNumber axis) {
  // A volume series takes its settings from the slot before it, so the loop starts at 1.
  for (size_t i = 1; i < seriesCount_; ++i) {
    if (slots_[i].kind == ChartSeriesKind::Volume && slots_[i].pane == pane) {
      Share_Settings(GetAxis(slots_[i - 1].pane, axis), GetAxis(pane, axis));
    }
  }
  OnChanged();
}

void ChartModel::DistributePaneHeights() {
  const std::span panes(panes_.data(), paneCount_);
  int sum = 0;
  for (const ChartPane& pane : panes) sum += pane.heightPercent;
  if (paneCount_ == 1 || sum == 0 || sum > kWholeHeight) {
    sum = 0;
    for (size_t i = 0; i < paneCount_; ++i) {
      // A single pane gets 0 here and so receives the whole height below.
      panes[i].heightPercent = paneCount_ == 1 ? 0 : appearance_.panes[i].size;
      sum += panes[i].heightPercent;
    }
  }
  const auto openCount = static_cast<int>(std::ranges::count(panes, 0, &ChartPane::heightPercent));
  for (ChartPane& pane : panes) {
    // Heights of 50, 0 and 0 become 50, 25 and 25. The division drops the remainder, so three open
    // panes get 33 each. Whenever a pane is 0 it has been counted in openCount, which rules out a
    // division by zero.
    if (pane.heightPercent == 0) pane.heightPercent = std::max(kWholeHeight - sum, 0) / openCount;
  }
  OnChanged();
}

std::optional<size_t> ChartModel::LeadingSeries(size_t pane, AxisNumber axis) const {
  std::optional<size_t> leader;
  for (size_t i = 0; i < seriesCount_; ++i) {
    const ChartSeriesSlot& series = slots_[i];
    if (!series.visible || series.IsDerived() || series.pane != pane || series.XAxis() != axis) {
      continue;
    }
    // A series with nodes wins over an earlier empty one, which is kept only in case none has
    // nodes.
    if (!series.Nodes().empty()) return i;
    if (!leader) leader = i;
  }
  return leader;
}

bool ChartModel::RelabelTimeAxes(int width, const DateFormatter& format) {
  bool relabelled = false;
  for (size_t pane = 0; pane < paneCount_; ++pane) {
    for (AxisNumber number : {kAxisX, kSecondaryX}) {
      ChartAxis& axis = GetAxis(pane, number);
      const std::optional<size_t> leader = LeadingSeries(pane, number);
      if (!leader || !Has_Date(axis.valueType)) continue;
      const ChartSeriesSlot& series = slots_[*leader];
      if (!Needs_New_Labels(axis, series, width)) continue;

      const size_t nodeCount = series.Nodes().size();
      // Width and point count are stored with the labels because Needs_New_Labels compares them at
      // the next call.
      axis.dateLabels = {
          Compute_Date_Labels(series.Nodes(), {0, nodeCount, series.Points().size(), width}, axis,
                              format),
          width, series.Points().size()};
      relabelled = true;
    }
  }
  return relabelled;
}

}  // namespace kiv::chart
