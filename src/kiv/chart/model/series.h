// One series of a chart: its settings, its points, their statistics and their candles.
#pragma once

#include "kiv/chart/model/points.h"
#include "kiv/chart/model/series_style.h"
#include "qz/program/code_ref.h"

namespace kiv::chart {

// Any higher number is a plain series too.
enum class ChartSeriesKind { Plain = 0, Candles, Volume, SimpleAverage, ExponentialAverage };

struct ChartCalcLine {
  CalcLineKind kind = CalcLineKind::None;
  std::string text;   // the template of a mark's label
  CodeRef procedure;  // of a cursor event
};

// Over the points that are not hidden, mirrors or skipped. Of equal extremes the earlier counts.
struct Statistics {
  double Min(ValueIndex value) const {
    return minPoint[value] ? minPoint[value]->values[value] : 0;
  }
  double Max(ValueIndex value) const {
    return maxPoint[value] ? maxPoint[value]->values[value] : 0;
  }
  double Mean(ValueIndex value) const { return count == 0 ? 0 : sum[value] / count; }

  size_t count = 0;
  PointValues sum{};
  std::array<const PointGp*, kAllValues.size()> minPoint{};
  std::array<const PointGp*, kAllValues.size()> maxPoint{};
};

// What became of a node, for everything that is computed from the nodes.
struct NodeChange {
  size_t index = 0;                  // where it is, or was
  std::unique_ptr<PointGp> removed;  // null when it was added or changed
};

class ChartSeriesSlot {
 public:
  bool Carries(ValueIndex value) const { return valueMask & Value_Bit(value); }
  bool IsCandles() const { return kind == ChartSeriesKind::Candles; }
  // Its points are computed from an earlier series.
  bool IsDerived() const {
    return kind >= ChartSeriesKind::Volume && kind <= ChartSeriesKind::ExponentialAverage;
  }
  bool IsPlain() const { return !IsCandles() && !IsDerived(); }
  const StyleTraits& Traits() const { return Traits_Of(styleCode); }
  AxisNumber XAxis() const { return xSecondary ? kSecondaryX : kAxisX; }
  AxisNumber YAxis() const { return ySecondary ? kSecondaryY : kAxisY; }

  const PointList& Points() const { return points_; }
  // What is drawn: the candles of a candle series, else the points.
  const PointList& Nodes() const { return IsCandles() ? candles_ : points_; }
  ValueMask NodeMask() const { return IsCandles() ? kFiveValues : valueMask; }
  bool NodesHaveClose() const { return NodeMask() & Value_Bit(kClose); }
  // A node's one value: its close, if it has one.
  ValueIndex MainValue() const { return NodesHaveClose() && !IsRanged() ? kClose : kY1; }
  bool IsRanged() const { return Traits().ranged && NodeMask() & Value_Bit(kY2); }
  // A series without a close is drawn as a line even in a candle style.
  bool ShowsFourValues() const { return Traits().HasFourValues() && NodesHaveClose(); }
  // Of a node with four values, by its own open or by the close before it, as the style has it.
  bool IsFalling(size_t index) const;
  // The highest and the lowest value that a point carries; a candle series looks at Y1 alone.
  double HighOf(const PointGp& point) const;
  double LowOf(const PointGp& point) const;

  PointGp* FindPoint(PointKey key) const { return points_.Find(key); }
  PointGp& InsertPoint(std::unique_ptr<PointGp> point);
  std::unique_ptr<PointGp> UnlinkPoint(const PointGp& point);
  void ChangePoint(PointGp& point, const PointValues& values);
  void RekeyPoint(PointKey from, PointKey to);
  void RemoveMirrors() { points_.RemoveMirrors(); }
  void Reset();

  const Statistics& GetStatistics() const;
  void MarkStatisticsStale() { statisticsStale_ = true; }

  // Makes the candles anew, first settling an origin or a width of 0.
  void BuildCandles();
  NodeChange AddToCandle(PointGp& point);
  // For a point that has been unlinked. None when no candle counted it.
  std::optional<NodeChange> TakeFromCandle(const PointGp& point);

  ChartSeriesKind kind = ChartSeriesKind::Plain;
  ValueMask valueMask = 0;
  std::string name;
  bool visible = true;
  size_t pane = 0;
  bool xSecondary = false;
  bool ySecondary = false;
  int period = 10;
  bool skipFirstPoints = false;  // the first tenth stays out of the statistics
  double bucketOrigin = 0;
  double bucketWidth = 0;
  std::optional<size_t> source;  // of a derived series
  std::vector<ChartConstantLine> constantLines;
  std::vector<ChartCalcLine> calcLines;

  ChartStyleCode styleCode = ChartStyleCode::Line;
  std::optional<Colour> colour;  // from the program's style; a rising candle's
  std::optional<Colour> fallingColour;

 private:
  size_t SkipCount() const;
  void RecomputeStatistics() const;
  void AddToStatistics(const PointGp& point) const;
  void TakeFromStatistics(const PointGp& point);
  CandPoint* FindCandle(double start) const;
  double BucketStart(double x) const;

  PointList points_;
  PointList candles_;
  PointKey looseCandles_ = 0;  // keys for candles without a width

  mutable Statistics statistics_;
  mutable bool statisticsStale_ = false;
  mutable size_t skipped_ = 0;
};

}  // namespace kiv::chart
