/*
 * Maps an axis between values, positions and pixels, and chooses its ticks. Even_Ticks finds the
 * room that a label needs, turns it into a least step in axis units and rounds that up to a step
 * people expect; Thin_Ticks then drops ticks that are out of range or too close. The mapping is
 * linear and works whether pixels rise or fall along the axis. It needs a range with a span and
 * two different end pixels.
 */
#include "kiv/chart/axis_view.h"

#include <QFontMetricsF>
#include <cmath>

#include "kiv/chart/value_text.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

constexpr double kFarthestPixel = 30000;
constexpr double kLinesPerVerticalTick = 2.4;
constexpr double kHorizontalTickGap = 36;
constexpr double kLeastLabelGap = 8;
constexpr int kMostTicks = 200;

// In days.
double Round_Time_Step(const ChartAxis& axis, double least) {
  if (axis.valueType != ChartValueType::Date) {
    const bool showsSeconds = axis.numberFormat.find('s') != std::string::npos;
    for (double seconds :
         {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200}) {
      // Without seconds in the format, steps under a minute would repeat the same label. For a
      // least step of 0.003 days, or 259.2 seconds, the answer is 300 seconds. Past 12 hours,
      // whole days are used.
      if (seconds < 60 && !showsSeconds) continue;
      if (seconds / kSecondsPerDay >= least) return seconds / kSecondsPerDay;
    }
  }
  return Round_Step(std::max(least, 1.0));
}

double Step_For(const ChartAxis& axis, double least) {
  if (Is_Temporal(axis.valueType)) return Round_Time_Step(axis, least);
  // Finer than the format shows, neighbours would read the same.
  const double finest = axis.numberFormat.empty() ? 0 : std::pow(10, -axis.decimals);
  return Round_Step(std::max(least, finest));
}

QString Label_At(const AxisView& view, double value) {
  return To_QString(Format_Axis_Value(*view.axis, value));
}

}  // namespace

double AxisView::ToPixel(double position) const {
  const double pixel = lowPixel + (position - range.low) / range.Span() * (highPixel - lowPixel);
  // Clamping would let NaN through, so it is caught first.
  return std::isnan(pixel) ? kFarthestPixel : std::clamp(pixel, -kFarthestPixel, kFarthestPixel);
}

double AxisView::FromPixel(double pixel) const {
  return range.low + (pixel - lowPixel) / (highPixel - lowPixel) * range.Span();
}

double AxisView::PositionOf(double value) const {
  if (dates == nullptr || dates->empty()) return value;
  const size_t last = dates->size() - 1;
  const size_t next = dates->LowerBound(value);
  if (next <= last && (*dates)[next].X() == value) return next;

  // Between two dates the position is interpolated: with dates 10, 11 and 14, the value 12 gives 1
  // + 1/3. Outside them the average spacing of the whole list is carried on: 17 gives 7 / 4 * 2 =
  // 3.5. With a single date there is no gap, and the offset itself counts.
  const size_t before = next == 0 || next > last ? 0 : next - 1;
  const size_t after = next == 0 || next > last ? last : next;
  const double gap = (*dates)[after].X() - (*dates)[before].X();
  const double offset = value - (*dates)[before].X();
  return before + (gap > 0 ? offset / gap * (after - before) : offset);
}

double Round_Step(double least) {
  // Keeps a rounding error from costing a whole step: 0.2000000001 still gives 0.2 and not 0.5.
  // The argument must be above zero for the logarithm; 30 gives 50, and 70 gives 100.
  constexpr double kSlack = 1 - 1e-9;
  const double decade = std::pow(10, std::floor(std::log10(least)));
  for (double factor : {1, 2, 5}) {
    if (factor * decade >= least * kSlack) return factor * decade;
  }
  return 10 * decade;
}

std::vector<Tick> Even_Ticks(const AxisView& view, const QFontMetricsF& metrics) {
  const Range range = view.range;
  auto stepFor = [&](double pixels) {
    return Step_For(*view.axis, range.Span() * pixels / view.Length());
  };
  double step = stepFor(metrics.height() * kLinesPerVerticalTick);
  if (!view.IsVertical()) {
    // The width of a label depends on the step and the step on the width, so a trial step gives a
    // sample label from the top of the range. On a plain number axis from 0 to 100 over 500
    // pixels, a 24 pixel label needs 60 pixels, or 12 units, which rounds to 20.
    const QString sample = Label_At(view, std::ceil(range.high / step) * step);
    step = stepFor(metrics.horizontalAdvance(sample) + kHorizontalTickGap);
  }

  std::vector<Tick> ticks;
  const double first = std::ceil(range.low / step);
  // Each tick is a multiple of the step, not a running sum, so errors do not add up.
  for (int i = 0; i < kMostTicks && (first + i) * step <= range.high; ++i) {
    ticks.push_back({(first + i) * step, Label_At(view, (first + i) * step)});
  }
  return ticks;
}

void Thin_Ticks(AxisView& view, const QFontMetricsF& metrics) {
  auto extent = [&](const Tick& tick) {
    return view.IsVertical() ? metrics.height()
                             : metrics.horizontalAdvance(tick.label) + kLeastLabelGap;
  };
  std::vector<Tick> kept;
  for (Tick& tick : view.ticks) {
    if (!view.range.Contains(tick.position)) continue;
    if (!kept.empty()) {
      // Labels are centred on their ticks, so half of each must fit between them. Only the last
      // tick kept is compared, which relies on the ticks being in order.
      const double apart = view.ToPixel(tick.position) - view.ToPixel(kept.back().position);
      if (std::abs(apart) < (extent(tick) + extent(kept.back())) / 2) continue;
    }
    kept.push_back(std::move(tick));
  }
  view.ticks = std::move(kept);
}

}  // namespace kiv::chart
