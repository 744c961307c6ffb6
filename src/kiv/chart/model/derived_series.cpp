#include "kiv/chart/model/derived_series.h"

namespace kiv::chart {
namespace {

PointValues Volume_At(const ChartSeriesSlot& source, size_t index, double scale) {
  const PointList& nodes = source.Nodes();
  const PointGp& node = nodes[index];
  VolumeDirection direction = kFirstVolume;
  if (const auto previous = nodes.RealBefore(index)) {
    direction = node.values[kClose] >= nodes[*previous].values[kClose] ? kRising : kFalling;
  }
  const double volume = source.IsCandles() ? static_cast<const CandPoint&>(node).volume : 0;
  return {node.X(), volume * scale, static_cast<double>(direction)};
}

// The closes of the last `period` nodes that are no mirrors, slid along as a run of nodes is
// computed, so that a long period costs no more than a short one. Once the window has moved on by
// its whole length it is summed afresh, which keeps the rounding of the sliding from adding up.
class CloseWindow {
 public:
  CloseWindow(const PointList& nodes, int period) : nodes_(nodes), period_(period) {}

  // The sum over the window that ends at the node, or none while it is not full.
  std::optional<double> SumTo(size_t index) {
    if (period_ <= 0 || index + 1 < static_cast<size_t>(period_)) return std::nullopt;
    const bool follows = !window_.empty() && nodes_.RealBefore(index) == window_.back();
    if (follows && ++slid_ < period_) {
      Push(index);
    } else {
      Refill(index);
    }
    if (window_.size() < static_cast<size_t>(period_)) return std::nullopt;
    return sum_;
  }

 private:
  double CloseOf(size_t index) const { return nodes_[index].values[kClose]; }

  void Push(size_t index) {
    window_.push_back(index);
    sum_ += CloseOf(index);
    if (window_.size() > static_cast<size_t>(period_)) {
      sum_ -= CloseOf(window_.front());
      window_.pop_front();
    }
  }

  // Summed afresh, from the oldest.
  void Refill(size_t index) {
    slid_ = 0;
    window_.clear();
    for (std::optional<size_t> at = index; at && std::ssize(window_) < period_;
         at = nodes_.RealBefore(*at)) {
      window_.push_front(*at);
    }
    sum_ = 0;
    for (size_t at : window_) sum_ += CloseOf(at);
  }

  const PointList& nodes_;
  const int period_;
  std::deque<size_t> window_;
  double sum_ = 0;
  int slid_ = 0;  // nodes pushed since it was summed afresh
};

// 0 until there are enough closes.
double Average_At(const ChartSeriesSlot& average, const PointList& nodes, size_t index,
                  CloseWindow& window) {
  const std::optional<double> sum = window.SumTo(index);
  if (!sum) return 0;
  const double mean = *sum / average.period;
  if (average.kind == ChartSeriesKind::SimpleAverage) return mean;
  // Not the textbook recurrence: it too forgets what has left the window.
  return mean + 2.0 / (average.period + 1) * (nodes[index].values[kClose] - mean);
}

// A new point goes after all those with its X, but must keep the place of its node among them.
void Move_Later_Points_Behind(ChartSeriesSlot& derived, const PointList& nodes, size_t index) {
  for (size_t i = index + 1; i < nodes.size() && nodes[i].X() == nodes[index].X(); ++i) {
    if (const PointGp* later = derived.FindPoint(nodes[i].key)) {
      derived.InsertPoint(derived.UnlinkPoint(*later));
    }
  }
}

void Compute_Point(ChartSeriesSlot& derived, const ChartSeriesSlot& source, size_t index,
                   double scale, CloseWindow& window) {
  const PointGp& node = source.Nodes()[index];
  const bool isVolume = derived.kind == ChartSeriesKind::Volume;
  const PointValues values =
      isVolume ? Volume_At(source, index, scale)
               : PointValues{node.X(), Average_At(derived, source.Nodes(), index, window)};
  const bool wanted = isVolume || values[kY1] != 0;

  if (PointGp* existing = derived.FindPoint(node.key)) {
    if (wanted && existing->X() == node.X()) return derived.ChangePoint(*existing, values);
    derived.UnlinkPoint(*existing);
  }
  if (!wanted) return;
  auto point = std::make_unique<PointGp>();
  point->values = values;
  point->key = node.key;
  point->label = node.label;
  point->labelDate = node.labelDate;
  const bool sharesX =
      derived.Points().LowerBound(node.X()) != derived.Points().UpperBound(node.X());
  derived.InsertPoint(std::move(point));
  if (sharesX) Move_Later_Points_Behind(derived, source.Nodes(), index);
}

void Compute_Points(ChartSeriesSlot& derived, const ChartSeriesSlot& source, size_t first,
                    size_t count, double scale) {
  const PointList& nodes = source.Nodes();
  CloseWindow window(nodes, derived.period);
  for (auto at = nodes.RealFrom(first); at && count-- > 0; at = nodes.RealFrom(*at + 1)) {
    Compute_Point(derived, source, *at, scale, window);
  }
}

}  // namespace

void Build_Derived_Series(ChartSeriesSlot& derived, const ChartSeriesSlot& source, double scale) {
  derived.Reset();
  Compute_Points(derived, source, 0, source.Nodes().size(), scale);
}

void Update_Derived_Series(ChartSeriesSlot& derived, const ChartSeriesSlot& source,
                           const NodeChange& change, double scale) {
  if (const PointGp* orphan = change.removed ? derived.FindPoint(change.removed->key) : nullptr) {
    derived.UnlinkPoint(*orphan);
  }
  // A volume's direction looks one node back.
  const int reach = derived.kind == ChartSeriesKind::Volume ? 2 : std::max(derived.period, 1);
  Compute_Points(derived, source, change.index, reach, scale);
}

}  // namespace kiv::chart
