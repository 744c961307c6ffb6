// Points, candles, and the list that keeps them in the order of X.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kiv/chart/model/axis.h"

namespace kiv::chart {

// A record's number, or a candle's bucket.
using PointKey = int64_t;

enum ValueIndex {
  kX,
  kY1,
  kY2,
  kY3,
  kY4,
  kLow = kY1,
  kHigh = kY2,
  kOpen = kY3,
  kClose = kY4,
};
inline constexpr std::array kAllValues{kX, kY1, kY2, kY3, kY4};
inline constexpr std::array kYValues{kY1, kY2, kY3, kY4};
using PointValues = std::array<double, kAllValues.size()>;

using ValueMask = uint16_t;
constexpr ValueMask Value_Bit(ValueIndex value) { return 1 << value; }
inline constexpr ValueMask kTwoValues = 0x03;
inline constexpr ValueMask kFiveValues = 0x1F;

enum class CalcLineKind { None = 0, Peaks, Valleys, FirstPoint, LastPoint, CursorEvent };

// Y2 of a volume point.
enum VolumeDirection { kFalling = 0, kRising = 1, kFirstVolume = 2 };

struct PointGp {
  virtual ~PointGp() = default;

  double X() const { return values[kX]; }
  // The mean of the Y values in the mask.
  double AverageValue(ValueMask mask) const;

  PointValues values{};  // in chart units
  PointValues raw{};     // as the program passed them
  PointKey key = 0;
  std::string label;     // its category on a text axis
  double labelDate = 0;  // what names it on a date axis
  std::array<std::string, 2> texts;
  bool hidden = false;
  bool mirror = false;  // only holds the place of another series' date
  bool skipped = false;
  CalcLineKind mark = CalcLineKind::None;  // a peak or a valley
  std::optional<double> candleStart;       // of the candle that counts it
};

// X is the start of the bucket.
struct CandPoint : PointGp {
  // Takes its prices and volume from this point alone.
  void Init(const PointGp& point);
  void AddPoint(const PointGp& point);

  PointKey closeKey = 0;
  double volume = 0;
  double earliest = 0;
  double latest = 0;
};

// Adding near either end, finding by X or key, and the extremes of any stretch are all fast however
// long the list is. Hidden points are found by their keys but are not in the sequence.
class PointList {
 public:
  size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  PointGp& operator[](size_t index) const { return *points_[index]; }
  PointGp& back() const { return *points_.back(); }

  // After those with the same X. With a key that is in use, the older point stays in the sequence.
  PointGp& Insert(std::unique_ptr<PointGp> point);
  std::unique_ptr<PointGp> Unlink(const PointGp& point);
  void Rekey(PointKey from, PointKey to);
  void Clear();
  void RemoveMirrors();

  // Never a mirror.
  PointGp* Find(PointKey key) const;
  size_t IndexOf(const PointGp& point) const;
  size_t LowerBound(double x) const;
  size_t UpperBound(double x) const;

  // The nearest point that is no mirror: before the index, and at or after it.
  std::optional<size_t> RealBefore(size_t index) const;
  std::optional<size_t> RealFrom(size_t index) const;

  // The extremes of two of the values over [first, end), without the mirrors.
  Range Extremes(size_t first, size_t end, ValueIndex oneValue, ValueIndex otherValue) const;
  // To be called when a point's Y values have changed in place.
  void NoteChange(size_t index) { summarised_ = std::min(summarised_, index); }

 private:
  void Summarise(ValueIndex oneValue, ValueIndex otherValue) const;

  std::deque<std::unique_ptr<PointGp>> points_;
  std::unordered_map<PointKey, std::unique_ptr<PointGp>> hidden_;
  std::unordered_map<PointKey, PointGp*> pointMap_;

  // Entry i of level k covers the points from i * 2^k to (i + 1) * 2^k.
  mutable std::vector<std::vector<Range>> summaries_;
  mutable size_t summarised_ = 0;
  mutable std::pair<ValueIndex, ValueIndex> summarisedValues_{kY1, kY1};
};

}  // namespace kiv::chart
