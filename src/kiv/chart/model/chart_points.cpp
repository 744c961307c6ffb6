/*
 * Stores the points of a chart's series and keeps candles, mirrors and derived series in step with
 * them. AddPoint makes no mirrors and computes no ranges; RebuildSeries renews candles, mirrors
 * and derived series for the whole chart, while UpdatePoint and RemovePoint work on one point.
 * Those two send a changed node through OnNodeChanged to the calculated lines and derived series,
 * then call OnPointChanged for mirrors and axis ranges. They rely on linkedX_ and on each series'
 * source, which RebuildSeries sets, so it has to run before them.
 */
#include <cmath>

#include "kiv/chart/model/chart_model.h"
#include "kiv/chart/model/derived_series.h"
#include "kiv/chart/model/marks.h"

namespace kiv::chart {
namespace {

struct PointsAtX {
  const PointGp* mirror = nullptr;
  bool hasReal = false;
};

PointsAtX Points_At(const PointList& points, double x) {
  PointsAtX found;
  // A mirror is only made where there is nothing, so it comes first.
  for (size_t i = points.LowerBound(x); i < points.size() && points[i].X() == x; ++i) {
    // A real point ends the search, but a mirror met before it is kept, so that MirrorPoint sees
    // both and can take the mirror away.
    found.hasReal = !points[i].mirror;
    if (found.hasReal) break;
    found.mirror = &points[i];
  }
  return found;
}

std::unique_ptr<PointGp> Mirror_At(double x) {
  auto mirror = std::make_unique<PointGp>();
  mirror->values[kX] = mirror->labelDate = x;
  mirror->mirror = true;
  return mirror;
}

}  // namespace

PointGp& ChartModel::AddPoint(size_t index, const PointValues& values, PointKey key, bool hidden,
                              std::string_view label) {
  ChartSeriesSlot& series = Series(index);
  auto point = std::make_unique<PointGp>();
  point->key = key;
  point->hidden = hidden;
  for (ValueIndex value : kAllValues) {
    if (!series.Carries(value)) continue;
    point->raw[value] = values[value];
    point->values[value] =
        ConvertAxisValue(value == kX ? XAxisOf(index) : YAxisOf(index), values[value]);
    // One NaN or infinity hides the point, whatever the caller passed. UpdatePoint then finds it
    // but passes nothing on.
    if (!std::isfinite(values[value])) point->hidden = true;
  }
  point->labelDate = point->X();
  if (XAxisOf(index).valueType == ChartValueType::Text) point->label = label;
  OnChanged();
  return series.InsertPoint(std::move(point));
}

void ChartModel::ClearSeriesPoints(size_t index) {
  Series(index).Reset();
  OnChanged();
}

// --- Rebuilding

bool ChartModel::SharesDates() const {
  int plainCount = 0;
  for (size_t i = 0; i < seriesCount_; ++i) {
    const ChartSeriesSlot& series = slots_[i];
    // One series with four values or without a date axis, even an invisible one, unlinks the whole
    // chart.
    if (series.Traits().HasFourValues()) return false;
    if (!Has_Date(GetAxis(series.pane, series.XAxis()).valueType)) return false;
    if (series.IsPlain()) ++plainCount;
  }
  return plainCount >= 2;
}

bool ChartModel::IsMirrored(size_t index) const {
  return linkedX_ && slots_[index].visible && slots_[index].IsPlain();
}

// Afterwards a linked series has a mirror at X exactly if it has no point there and another has.
void ChartModel::MirrorPoint(double x) {
  std::array<PointsAtX, kMaxSeries> found;
  bool isTaken = false;
  for (size_t i = 0; i < seriesCount_; ++i) {
    if (IsMirrored(i)) found[i] = Points_At(slots_[i].Points(), x);
    isTaken = isTaken || found[i].hasReal;
  }
  for (size_t i = 0; i < seriesCount_; ++i) {
    const bool wanted = isTaken && IsMirrored(i) && !found[i].hasReal;
    if (wanted && !found[i].mirror) slots_[i].InsertPoint(Mirror_At(x));
    if (!wanted && found[i].mirror) slots_[i].UnlinkPoint(*found[i].mirror);
  }
}

double ChartModel::VolumeScale(size_t index) { return std::pow(10, YAxisOf(index).powerOfTen); }

void ChartModel::Prepare(size_t index, std::optional<size_t> source) {
  ChartSeriesSlot& series = slots_[index];
  if (series.IsCandles()) series.BuildCandles();
  if (series.IsDerived()) {
    series.valueMask = kTwoValues;
    series.source = source;
    if (source) Build_Derived_Series(series, slots_[*source], VolumeScale(index));
  }
  Recalc_Calc_Lines(series);
}

void ChartModel::RebuildSeries() {
  linkedX_ = SharesDates();
  std::vector<double> dates;
  for (size_t i = 0; i < seriesCount_; ++i) {
    ChartSeriesSlot& series = slots_[i];
    series.source.reset();
    // MirrorPoint leaves a series alone that no longer takes part, so its old mirrors have to go
    // here.
    series.RemoveMirrors();
    series.MarkStatisticsStale();
    if (series.IsDerived()) series.Reset();
    if (!IsMirrored(i)) continue;
    // The dates are copied out first because MirrorPoint inserts into the lists read here. A date
    // that occurs twice does no harm, as the second call finds the mirrors in place.
    for (size_t j = 0; j < series.Points().size(); ++j) dates.push_back(series.Points()[j].X());
  }
  for (double x : dates) MirrorPoint(x);

  std::optional<size_t> source;
  for (size_t i = 0; i < seriesCount_; ++i) {
    if (!slots_[i].visible) continue;
    Prepare(i, source);
    // A derived series draws on the nearest visible slot before it whose nodes have a close. This
    // is asked after Prepare, which builds the candles.
    if (slots_[i].NodesHaveClose()) source = i;
  }
  for (ChartPane& pane : panes_) {
    // Without labels, Needs_New_Labels asks for a new layout at the next RelabelTimeAxes.
    for (ChartAxis& axis : pane.axes) axis.dateLabels = {};
  }
  OnChanged();
}

// --- One point at a time

bool ChartModel::UpdatePoint(size_t index, PointKey key) {
  if (index >= seriesCount_ || !slots_[index].visible) return false;
  ChartSeriesSlot& series = slots_[index];
  PointGp* point = series.FindPoint(key);
  if (point == nullptr) return false;
  if (point->hidden) return true;

  if (!series.IsCandles()) {
    OnNodeChanged(index, {series.Points().IndexOf(*point), nullptr});
  } else if (!point->candleStart) {
    // A point that already has its candleStart is not added a second time; only mirrors and ranges
    // are refreshed for it.
    OnNodeChanged(index, series.AddToCandle(*point));
  }
  OnPointChanged(index, point->X());
  return true;
}

bool ChartModel::RemovePoint(size_t index, PointKey key) {
  if (index >= seriesCount_ || !slots_[index].visible) return false;
  ChartSeriesSlot& series = slots_[index];
  const PointGp* point = series.FindPoint(key);
  if (point == nullptr) return false;
  if (point->hidden) return series.UnlinkPoint(*point) != nullptr;

  const size_t place = series.Points().IndexOf(*point);
  // The place is read while the point is still in the list. Afterwards removal owns the point and
  // keeps it alive for TakeFromCandle and the last X() below.
  const NodeChange removal{place, series.UnlinkPoint(*point)};
  if (!series.IsCandles()) {
    OnNodeChanged(index, removal);
  } else if (const std::optional<NodeChange> change = series.TakeFromCandle(*point)) {
    OnNodeChanged(index, *change);
  }
  OnPointChanged(index, point->X());
  return true;
}

void ChartModel::RenumberPoint(size_t index, PointKey from, PointKey to) {
  if (index >= seriesCount_ || slots_[index].IsDerived()) return;
  slots_[index].RekeyPoint(from, to);
  // Derived points carry the keys of their source's nodes. Without candles the nodes are the
  // points themselves, so the copies have to be renumbered too.
  if (slots_[index].IsCandles()) return;
  for (ChartSeriesSlot& derived : slots_) {
    if (derived.source == index) derived.RekeyPoint(from, to);
  }
}

void ChartModel::OnNodeChanged(size_t index, const NodeChange& change) {
  Update_Calc_Line_Marks(slots_[index], change);
  // A source lies before the series drawn from it, so the search can start behind index.
  for (size_t i = index + 1; i < seriesCount_; ++i) {
    if (slots_[i].source == index) {
      Update_Derived_Series(slots_[i], slots_[index], change, VolumeScale(i));
    }
  }
}

void ChartModel::OnPointChanged(size_t index, double x) {
  if (linkedX_) MirrorPoint(x);
  const ChartSeriesSlot& series = slots_[index];
  ComputeAxisRange(series.pane, series.XAxis());
  ComputeAxisRange(series.pane, series.YAxis());
  RefreshRanges(series.pane);
}

std::optional<PointRef> ChartModel::RecordOf(PointRef node) const {
  if (node.series >= seriesCount_) return std::nullopt;
  // A derived point has the key of its source's node, so the same key is looked up in the source.
  // A series without a source stands for itself.
  const size_t origin = slots_[node.series].source.value_or(node.series);
  if (!slots_[origin].IsCandles()) return PointRef{origin, node.key};
  const PointGp* candle = slots_[origin].Nodes().Find(node.key);
  if (candle == nullptr) return std::nullopt;
  return PointRef{origin, static_cast<const CandPoint*>(candle)->closeKey};
}

}  // namespace kiv::chart
