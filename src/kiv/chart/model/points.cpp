/*
 * Keeps points sorted by X, finds them by position or key, and gathers them into candles. A
 * PointList owns its visible points in a sequence and its hidden ones in a map by key; a second
 * map leads from keys to both kinds without owning them. Points live on the heap, so references to
 * them survive insertions and removals of others. Extremes come from summaries that are brought up
 * to date only when asked for, which is why a change to the sequence or to Y values has to go
 * through NoteChange.
 */
#include "kiv/chart/model/points.h"

#include <utility>

namespace kiv::chart {
namespace {

double X_Of(const std::unique_ptr<PointGp>& point) { return point->X(); }

}  // namespace

// The bit of X has no effect here, and a mask without any Y value gives 0.
double PointGp::AverageValue(ValueMask mask) const {
  double sum = 0;
  int count = 0;
  for (ValueIndex value : kYValues) {
    if (!(mask & Value_Bit(value))) continue;
    sum += values[value];
    ++count;
  }
  return count == 0 ? 0 : sum / count;
}

// Leaves X alone, because that is the start of the bucket. It overwrites the rest of the count, so
// it also restarts a candle that is counted again.
void CandPoint::Init(const PointGp& point) {
  for (ValueIndex price : kYValues) values[price] = point.values[kY1];
  volume = point.values[kY2];
  earliest = latest = point.X();
  closeKey = point.key;
}

// Points may come in any order of X. Prices of 10 at X 2, 12 at X 1 and 9 at X 3 give an open of
// 12, a close of 9, a high of 12 and a low of 9.
void CandPoint::AddPoint(const PointGp& point) {
  const double price = point.values[kY1];
  volume += point.values[kY2];
  if (point.X() < earliest) {
    earliest = point.X();
    values[kOpen] = price;
  } else if (point.X() > latest) {
    latest = point.X();
    values[kClose] = price;
    closeKey = point.key;
  }
  values[kHigh] = std::max(values[kHigh], price);
  values[kLow] = std::min(values[kLow], price);
}

PointGp& PointList::Insert(std::unique_ptr<PointGp> point) {
  PointGp& inserted = *point;
  if (!inserted.mirror) pointMap_[inserted.key] = &inserted;
  if (inserted.hidden) {
    hidden_[inserted.key] = std::move(point);
  } else {
    const size_t index = UpperBound(inserted.X());
    points_.insert(points_.begin() + index, std::move(point));
    // The points behind the new one have moved up, so summaries from here on no longer hold.
    NoteChange(index);
  }
  return inserted;
}

std::unique_ptr<PointGp> PointList::Unlink(const PointGp& point) {
  // A newer point may have taken over the key, and its entry must stay.
  if (Find(point.key) == &point) pointMap_.erase(point.key);
  if (point.hidden) return std::move(hidden_.extract(point.key).mapped());

  const size_t index = IndexOf(point);
  std::unique_ptr<PointGp> unlinked = std::move(points_[index]);
  points_.erase(points_.begin() + index);
  NoteChange(index);
  return unlinked;
}

void PointList::Rekey(PointKey from, PointKey to) {
  PointGp* point = Find(from);
  if (point == nullptr) return;
  // A hidden point is stored under its key and has to move; in the sequence only X decides the
  // place.
  if (point->hidden) {
    std::unique_ptr<PointGp> moved = Unlink(*point);
    moved->key = to;
    Insert(std::move(moved));
    return;
  }
  pointMap_.erase(from);
  point->key = to;
  pointMap_[to] = point;
}

void PointList::Clear() { *this = {}; }

void PointList::RemoveMirrors() {
  std::erase_if(points_, [](const auto& point) { return point->mirror; });
  NoteChange(0);
}

PointGp* PointList::Find(PointKey key) const {
  const auto found = pointMap_.find(key);
  return found == pointMap_.end() ? nullptr : found->second;
}

// Starts from the last point with this X and steps back. The point must be in the sequence, not
// hidden, with the X it was inserted at, or nothing stops the loop.
size_t PointList::IndexOf(const PointGp& point) const {
  size_t index = UpperBound(point.X()) - 1;
  while (points_[index].get() != &point) --index;
  return index;
}

size_t PointList::LowerBound(double x) const {
  if (empty() || x > back().X()) return size();
  return std::ranges::lower_bound(points_, x, {}, X_Of) - points_.begin();
}

// For X values of 1, 2, 2 and 5, the lower bound of 2 is 1 and the upper bound is 3.
size_t PointList::UpperBound(double x) const {
  if (empty() || x >= back().X()) return size();
  return std::ranges::upper_bound(points_, x, {}, X_Of) - points_.begin();
}

std::optional<size_t> PointList::RealBefore(size_t index) const {
  while (index-- > 0) {
    if (!points_[index]->mirror) return index;
  }
  return std::nullopt;
}

std::optional<size_t> PointList::RealFrom(size_t index) const {
  for (; index < size(); ++index) {
    if (!points_[index]->mirror) return index;
  }
  return std::nullopt;
}

void PointList::Summarise(ValueIndex oneValue, ValueIndex otherValue) const {
  const std::pair values{oneValue, otherValue};
  // Summaries are kept for one ordered pair of values; another pair, or the same two swapped,
  // rebuilds them from the first point.
  if (std::exchange(summarisedValues_, values) != values) summarised_ = 0;
  if (summarised_ == size()) return;

  for (size_t level = 0; size() >> level > 0; ++level) {
    if (summaries_.size() == level) summaries_.emplace_back();
    std::vector<Range>& entries = summaries_[level];
    // Points that do not fill a block have no entry for it: 5 points make 5, 2 and 1 entries, and
    // the last point appears on level 0 alone.
    entries.resize(size() >> level);
    for (size_t i = summarised_ >> level; i < entries.size(); ++i) {
      Range extremes;
      if (level > 0) {
        extremes.Include(summaries_[level - 1][2 * i]);
        extremes.Include(summaries_[level - 1][2 * i + 1]);
      } else if (const PointGp& point = *points_[i]; !point.mirror) {
        extremes.Include(point.values[oneValue]);
        extremes.Include(point.values[otherValue]);
      }
      entries[i] = extremes;
    }
  }
  summarised_ = size();
}

Range PointList::Extremes(size_t first, size_t end, ValueIndex oneValue,
                          ValueIndex otherValue) const {
  Summarise(oneValue, otherValue);
  Range extremes;
  // Takes the odd entries at both ends, then goes on with blocks twice as long. For [1, 6) that is
  // point 1, then the pairs 2-3 and 4-5. The end must not exceed size().
  for (size_t level = 0; first < end; ++level, first /= 2, end /= 2) {
    if (first % 2 != 0) extremes.Include(summaries_[level][first++]);
    if (end % 2 != 0) extremes.Include(summaries_[level][--end]);
  }
  return extremes;
}

}  // namespace kiv::chart
