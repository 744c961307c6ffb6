// Adding a point to a series of 100,000, against adding one to a series of 1,000. Both have a
// moving average and a range with a margin to keep up.
#include <cmath>

#include "kiv/chart/model/chart_model.h"
#include "support/figure.h"

namespace kiv::chart {
namespace {

constexpr int kBatch = 200;
constexpr int kRounds = 15;

class LiveSeries {
 public:
  explicit LiveSeries(int count) {
    model_.SetSeriesCount(2);
    model_.Series(0).valueMask = kFiveValues;
    model_.Series(1).kind = ChartSeriesKind::SimpleAverage;
    model_.GetAxis(0, kAxisY).SetAxisRangeValue(RangeValue::MarginPercent, 10);
    while (count_ < count) Add();
    model_.RebuildSeries();
    model_.ComputeAxisRanges();
  }

  void AddBatch() {
    for (int i = 0; i < kBatch; ++i) model_.UpdatePoint(0, Add());
    bench::Require(model_.Series(1).Nodes().back().key == count_, "the average keeps up");
  }

 private:
  PointKey Add() {
    const double price = 100 + std::sin(++count_ / 50.0);
    return model_.AddPoint(0, {1.0 * count_, price - 1, price + 1, price, price}, count_).key;
  }

  ChartModel model_;
  int count_ = 0;
};

}  // namespace
}  // namespace kiv::chart

int main() {
  using namespace kiv;
  chart::LiveSeries large(100'000);
  chart::LiveSeries small(1'000);
  const double ratio =
      bench::Ratio([&] { large.AddBatch(); }, [&] { small.AddBatch(); }, chart::kRounds);
  return bench::Report("chart-update", ratio, 3);
}
