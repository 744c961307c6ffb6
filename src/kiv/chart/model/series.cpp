/*
 * Keeps a series' points, their statistics and its candles in step. Inserting or unlinking a point
 * adjusts the running statistics where that is cheap and otherwise marks them stale, so that the
 * next GetStatistics goes through the points again. Candles are not touched by those calls:
 * AddToCandle is for a point that has been inserted, TakeFromCandle for one that has been
 * unlinked. Both rely on the bucket start noted in the point, and on an origin and width that have
 * not changed since BuildCandles.
 */
#include "kiv/chart/model/series.h"

#include <cmath>

namespace kiv::chart {
namespace {

constexpr int kAutomaticCandleCount = 30;
// Whole numbers of this size are still exact in a double, so the bucket before one can be told
// apart from it.
constexpr double kLastBucket = 1e15;
// A time on the edge of a bucket misses it by a few units in the last place.
constexpr double kEdgeTolerance = 1e-14;

bool Counts(const PointGp& point) { return !point.hidden && !point.mirror && !point.skipped; }

}  // namespace

bool ChartSeriesSlot::IsFalling(size_t index) const {
  const PointValues& values = Nodes()[index].values;
  // The simple style compares a candle with its own open. Other styles compare it with the close
  // before, so their first node never falls.
  if (styleCode == ChartStyleCode::CandleSimple) return values[kClose] < values[kOpen];
  return index > 0 && values[kClose] < Nodes()[index - 1].values[kClose];
}

double ChartSeriesSlot::HighOf(const PointGp& point) const {
  double high = point.values[kY1];
  for (ValueIndex value : kYValues) {
    if (!IsCandles() && Carries(value)) high = std::max(high, point.values[value]);
  }
  return high;
}

double ChartSeriesSlot::LowOf(const PointGp& point) const {
  double low = point.values[kY1];
  for (ValueIndex value : kYValues) {
    if (!IsCandles() && Carries(value)) low = std::min(low, point.values[value]);
  }
  return low;
}

// --- Points

PointGp& ChartSeriesSlot::InsertPoint(std::unique_ptr<PointGp> point) {
  PointGp& inserted = points_.Insert(std::move(point));
  // The count of skipped points follows the size: the 20th point raises it from 1 to 2, and then
  // an older point has to leave the statistics.
  if (SkipCount() != skipped_) statisticsStale_ = true;
  if (!statisticsStale_) AddToStatistics(inserted);
  return inserted;
}

std::unique_ptr<PointGp> ChartSeriesSlot::UnlinkPoint(const PointGp& point) {
  std::unique_ptr<PointGp> unlinked = points_.Unlink(point);
  // The point can still be read, because `unlinked` owns it. It has to be out of the list by now,
  // for both the new skip count and the search for a new extreme of X.
  if (SkipCount() != skipped_ || point.skipped) statisticsStale_ = true;
  if (!statisticsStale_ && Counts(point)) TakeFromStatistics(point);
  return unlinked;
}

void ChartSeriesSlot::ChangePoint(PointGp& point, const PointValues& values) {
  if (point.values == values) return;
  point.values = values;
  // IndexOf searches by X, so the new values must keep the point's X, and the point must not be
  // hidden.
  points_.NoteChange(points_.IndexOf(point));
  statisticsStale_ = true;
}

void ChartSeriesSlot::RekeyPoint(PointKey from, PointKey to) {
  // The candle has to be looked up before the list changes the key, since the point is no longer
  // found under the old one afterwards.
  const PointGp* point = FindPoint(from);
  CandPoint* candle = point && point->candleStart ? FindCandle(*point->candleStart) : nullptr;
  if (candle && candle->closeKey == from) candle->closeKey = to;
  points_.Rekey(from, to);
}

void ChartSeriesSlot::Reset() {
  points_.Clear();
  candles_.Clear();
  // The statistics still point at points that are now destroyed. The bucket origin and width stay,
  // even where BuildCandles settled them.
  statisticsStale_ = true;
}

// --- Statistics

// A candle series would skip candles, but its statistics are those of its points.
size_t ChartSeriesSlot::SkipCount() const {
  return skipFirstPoints && !IsCandles() ? points_.size() / 10 : 0;
}

const Statistics& ChartSeriesSlot::GetStatistics() const {
  if (statisticsStale_) RecomputeStatistics();
  return statistics_;
}

void ChartSeriesSlot::RecomputeStatistics() const {
  statistics_ = {};
  statisticsStale_ = false;
  skipped_ = SkipCount();
  for (size_t i = 0; i < points_.size(); ++i) {
    // Must be set before the point is added, because Counts reads it.
    points_[i].skipped = i < skipped_;
    AddToStatistics(points_[i]);
  }
}

void ChartSeriesSlot::AddToStatistics(const PointGp& point) const {
  if (!Counts(point)) return;
  ++statistics_.count;
  for (ValueIndex index : kAllValues) {
    if (index != kX && !Carries(index)) continue;
    const double value = point.values[index];
    statistics_.sum[index] += value;
    // Min and Max give 0 while there is no point, so a first value of 5 would otherwise never
    // become the minimum.
    const bool isFirst = statistics_.minPoint[index] == nullptr;
    if (isFirst || value < statistics_.Min(index)) statistics_.minPoint[index] = &point;
    if (isFirst || value > statistics_.Max(index)) statistics_.maxPoint[index] = &point;
  }
}

// Only the loss of an extreme Y takes a new pass over the points: those of X are at the ends.
void ChartSeriesSlot::TakeFromStatistics(const PointGp& point) {
  // With nothing left to count, a new pass resets everything. It also guarantees that the search
  // below meets a point that counts, as it has no other end.
  statisticsStale_ = --statistics_.count == 0;
  for (ValueIndex index : kAllValues) {
    if (index == kX || Carries(index)) statistics_.sum[index] -= point.values[index];
  }
  for (ValueIndex index : kYValues) {
    if (statistics_.minPoint[index] == &point || statistics_.maxPoint[index] == &point) {
      statisticsStale_ = true;
    }
  }
  if (statisticsStale_) return;

  auto nearest = [this](size_t index, int step) {
    while (!Counts(points_[index])) index += step;
    return &points_[index];
  };
  if (statistics_.minPoint[kX] == &point) statistics_.minPoint[kX] = nearest(0, 1);
  if (statistics_.maxPoint[kX] == &point)
    statistics_.maxPoint[kX] = nearest(points_.size() - 1, -1);
}

// --- Candles

void ChartSeriesSlot::BuildCandles() {
  candles_.Clear();
  const Statistics& statistics = GetStatistics();
  // An origin or width settled here is kept for later builds. X values from 100 to 400 give an
  // origin of 100 and a width of 10.
  if (bucketOrigin == 0) bucketOrigin = statistics.Min(kX);
  if (bucketWidth == 0) {
    bucketWidth = (statistics.Max(kX) - statistics.Min(kX)) / kAutomaticCandleCount;
  }
  // Without a usable width, each distinct X gets a candle of its own.
  if (!std::isfinite(bucketWidth) || bucketWidth < 0) bucketWidth = 0;
  for (size_t i = 0; i < points_.size(); ++i) AddToCandle(points_[i]);
}

CandPoint* ChartSeriesSlot::FindCandle(double start) const {
  const size_t end = candles_.UpperBound(start);
  // Exact comparison works because BucketStart computes starts by one formula, so the same bucket
  // gives the same double.
  if (end == 0 || candles_[end - 1].X() != start) return nullptr;
  return &static_cast<CandPoint&>(candles_[end - 1]);
}

// An X on the edge between two buckets joins the earlier one, if that has a candle.
double ChartSeriesSlot::BucketStart(double x) const {
  if (bucketWidth == 0) return x;
  auto start = [this](double bucket) { return bucket * bucketWidth + bucketOrigin; };
  // An X before the origin falls into the first bucket: with an origin of 100 and a width of 10,
  // 97 starts at 100.
  const double buckets = std::clamp((x - bucketOrigin) / bucketWidth, 0.0, kLastBucket);
  const double edge = std::round(buckets);
  if (std::abs(x - start(edge)) > kEdgeTolerance * std::abs(x)) return start(std::floor(buckets));
  // With the same origin and width, 120 joins the candle at 110 if there is one and otherwise
  // starts its own at 120, while 125 belongs to 120.
  return FindCandle(start(edge - 1)) ? start(edge - 1) : start(edge);
}

NodeChange ChartSeriesSlot::AddToCandle(PointGp& point) {
  const double start = BucketStart(point.X());
  point.candleStart = start;
  if (CandPoint* candle = FindCandle(start)) {
    candle->AddPoint(point);
    const size_t index = candles_.IndexOf(*candle);
    // AddPoint has changed the prices in place, which the list cannot notice by itself.
    candles_.NoteChange(index);
    return {index, nullptr};
  }
  auto candle = std::make_unique<CandPoint>();
  candle->values[kX] = start;
  candle->labelDate = start + bucketWidth / 2;
  // The key is the bucket's number, 2 for a start of 120 in the example above. Without a width
  // there are no numbers, so a counter supplies the keys.
  candle->key =
      bucketWidth == 0 ? looseCandles_++ : std::llround((start - bucketOrigin) / bucketWidth);
  candle->Init(point);
  return {candles_.IndexOf(candles_.Insert(std::move(candle))), nullptr};
}

// A high, low, open or close cannot be taken back out of a candle, so it is counted again from the
// points that remain. The point must already be out of the list, or it would be counted too.
std::optional<NodeChange> ChartSeriesSlot::TakeFromCandle(const PointGp& point) {
  CandPoint* candle = point.candleStart ? FindCandle(*point.candleStart) : nullptr;
  if (candle == nullptr) return std::nullopt;

  bool remains = false;
  // The first candle may hold points from before the origin, so its search begins at the first
  // point. For others, one width back leaves room for rounding at the edge; points of the
  // neighbouring candle are sorted out by their start.
  const size_t first =
      candle->X() == bucketOrigin ? 0 : points_.LowerBound(candle->X() - bucketWidth);
  // Read before Init overwrites `latest`.
  const size_t end = points_.UpperBound(candle->latest);
  for (size_t i = first; i < end; ++i) {
    if (points_[i].candleStart != point.candleStart) continue;
    if (std::exchange(remains, true)) {
      candle->AddPoint(points_[i]);
    } else {
      candle->Init(points_[i]);
    }
  }
  const size_t index = candles_.IndexOf(*candle);
  candles_.NoteChange(index);
  // An emptied candle is handed over with its old prices and its former index, for those who still
  // need to compare it with its neighbours.
  return NodeChange{index, remains ? nullptr : candles_.Unlink(*candle)};
}

}  // namespace kiv::chart
