/*
 * Turns a chart model, a size and a font into positions that can be painted. The constructor runs
 * the stages in a fixed order: series are bound to axes, X ranges are settled, Y ranges follow
 * from the points in view, reference lines are placed, and then titles, legend and panes get their
 * pixels. Label widths depend on the ranges, which is why pixels come late. Bound series point to
 * the axes inside their own pane, so the panes must not be moved or copied once BindSeries has
 * run.
 */
#include "kiv/chart/scene.h"

#include <QFontInfo>

#include <cmath>

#include "kiv/chart/figures.h"
#include "kiv/chart/value_text.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv::chart {
namespace {

constexpr double kHeadingScale = 1.25;
constexpr double kLegendGap = 14;
constexpr double kPaneGap = 6;
// Share of the span added at both ends of a value axis; SetYRange triples it for bubbles.
constexpr double kValueHeadroom = 0.07;
constexpr double kLineHeadroom = 0.015;
constexpr int kLeastPaneShare = 5;
constexpr size_t kMostPointLabels = 1000;
// Far enough below the largest double, about 1.8e308, that the span between both limits, 2e300,
// stays finite.
constexpr double kLargestValue = 1e300;

// For either orientation the four axes get four different edges. Gutter depends on this when it
// looks up an axis by its edge.
Edge Edge_Of(AxisNumber number, bool rotated) {
  switch (number) {
    case kAxisX: return rotated ? Edge::Left : Edge::Bottom;
    case kAxisY: return rotated ? Edge::Bottom : Edge::Left;
    case kSecondaryY: return rotated ? Edge::Top : Edge::Right;
    default: return rotated ? Edge::Right : Edge::Top;
  }
}

// A NaN span fails the first test and an infinite one the second.
bool Is_Usable(Range range) { return range.Span() > 0 && std::isfinite(range.Span()); }

// Gives a span to a range of one value, or of none.
Range With_Span(Range range, const ChartAxis& axis) {
  if (range.IsEmpty()) return {0, 1};
  range = {std::clamp(range.low, -kLargestValue, kLargestValue),
           std::clamp(range.high, -kLargestValue, kLargestValue)};
  if (Is_Usable(range)) return range;
  // A lone value of 50 gets half = 0.5 and so the range 49.5 to 50.5, while 0 gets -1 to 1. One
  // percent of a date would be far too wide, so temporal axes use a fixed amount.
  double half = range.low == 0 ? 1 : std::abs(range.low) / 100;
  if (Is_Temporal(axis.valueType)) half = axis.valueType == ChartValueType::Date ? 1 : kOneMinute;
  const Range widened{range.low - half, range.high + half};
  // On a huge temporal value the added amount can vanish in rounding and leave the span at 0,
  // hence the second check.
  return Is_Usable(widened) ? widened : Range{0, 1};
}

Range Widened(Range range, double by) { return {range.low - by, range.high + by}; }

// The distance between neighbouring points, from which SetXRange derives its padding. A series
// with a source asks that one for the bucket width. Failing that, the smallest positive gap
// counts: positions 10, 12, 12, 15 give 2. Only the first 1000 nodes are looked at, to bound the
// work on long series.
double Step_Of(const ChartModel& model, const SeriesView& view) {
  if (view.x->IsCategorical()) return 1;
  const ChartSeriesSlot& origin = model.Series(view.series->source.value_or(view.index));
  if (origin.IsCandles() && origin.bucketWidth > 0) return origin.bucketWidth;

  Range gaps;
  for (size_t i = 1; i < std::min(view.Nodes().size(), kMostPointLabels); ++i) {
    if (const double gap = view.Position(i) - view.Position(i - 1); gap > 0) gaps.Include(gap);
  }
  if (!gaps.IsEmpty()) return gaps.low;
  return view.x->axis->valueType == ChartValueType::Time ? kOneMinute : 1;
}

// Values pile up from 0, those above it apart from those below.
void Stack_Series(std::vector<SeriesView>& views, StyleFamily family, const AxisView* y) {
  std::map<std::pair<double, bool>, double> piles;
  for (SeriesView& view : views) {
    // Stacked bars and stacked areas never share a pile, nor do series on different Y axes.
    // Calling this twice for the same family and axis would append a second set of bases.
    if (!view.series->Traits().stacked || view.Family() != family || view.y != y) continue;
    for (size_t i = 0; i < view.Nodes().size(); ++i) {
      const double value = view.Nodes()[i].values[view.series->MainValue()];
      double& pile = piles[{view.Position(i), value < 0}];
      // The old height of the pile becomes the base of this value. Values 3, -2 and 4 at one
      // position get the bases 0, 0 and 3.
      view.stack.push_back(std::exchange(pile, pile + value));
    }
  }
}

// Stacked bars share one place, and so do the tasks of a Gantt chart.
void Set_Bars_Side_By_Side(std::vector<SeriesView>& views) {
  // In the order plain, stacked, plain, stacked, the slots are 0, 1, 2, 1 and the count is 3. The
  // count is known only after the last series, so a second loop hands it out.
  int count = 0;
  std::optional<int> sharedSlot;
  for (SeriesView& view : views) {
    if (view.Family() != StyleFamily::Bars) continue;
    if (view.series->Traits().stacked || view.series->styleCode == ChartStyleCode::Gantt) {
      if (!sharedSlot) sharedSlot = count++;
      view.slot = *sharedSlot;
    } else {
      view.slot = count++;
    }
  }
  for (SeriesView& view : views) {
    if (view.Family() == StyleFamily::Bars) view.slotCount = count;
  }
}

// One for each value, and only as long as a point has it.
std::vector<Tick> Point_Text_Ticks(const PaneView& pane, const AxisView& axis) {
  // The map sorts the ticks by position and keeps one text per value; where several points share a
  // value, the last one read wins.
  std::map<double, std::string> texts;
  for (const SeriesView& view : pane.series) {
    // Limits the nodes read per series: 2500 shown points give a stride of 3, so 834 are read.
    const size_t stride = view.shown.size() / kMostPointLabels + 1;
    for (size_t i = view.shown.first; i < view.shown.end; i += stride) {
      const PointGp& node = view.Nodes()[i];
      if (view.x == &axis && !node.texts[kX].empty()) texts[view.Position(i)] = node.texts[kX];
      if (view.y == &axis && !node.texts[kY1].empty()) texts[node.values[kY1]] = node.texts[kY1];
    }
  }
  std::vector<Tick> ticks;
  ticks.reserve(texts.size());
  for (const auto& [position, text] : texts) ticks.push_back({position, To_QString(text)});
  return ticks;
}

std::vector<Tick> Name_Ticks(const AxisView& view) {
  std::vector<Tick> ticks;
  ticks.reserve(view.names.size());
  for (const auto& [name, position] : view.names) {
    ticks.push_back({static_cast<double>(position), To_QString(name)});
  }
  // Sorted by position, because the painter takes the next tick in the list as the neighbour when
  // it fills bands and draws minor ticks.
  std::ranges::sort(ticks, {}, &Tick::position);
  return ticks;
}

// The labels of the whole axis are kept in the model; a part of it gets finer ones.
std::vector<Tick> Date_Ticks(const AxisView& view) {
  const auto count = static_cast<double>(view.dates->size());
  // Positions are indexes into the dates here: a range of 9.5 to 20.4 gives first = 10 and end =
  // 21, one past the last inside. The clamp must come before the cast, since a negative double has
  // no valid size_t. A range between two points, such as 5.2 to 5.8, gives 6 for both, so end -
  // first doesn't wrap.
  const auto first = static_cast<size_t>(std::clamp(std::ceil(view.range.low), 0.0, count));
  const auto end = static_cast<size_t>(std::clamp(std::floor(view.range.high) + 1, 0.0, count));
  const std::vector<DateLabel> labels =
      first == 0 && end == view.dates->size()
          ? view.axis->dateLabels.labels
          : Compute_Date_Labels(*view.dates,
                                {first, end, end - first, static_cast<int>(view.Length())},
                                *view.axis, Format_Date);
  std::vector<Tick> ticks;
  ticks.reserve(labels.size());
  for (const DateLabel& label : labels) {
    ticks.push_back({view.PositionOf(label.x), To_QString(label.text)});
  }
  return ticks;
}

// The first category is at the top of a rotated pane, as in a list.
void Set_Pixels(const PaneView& pane, AxisView& view, AxisNumber number) {
  // Qt's Y grows downwards, so the low end of a vertical axis is the bottom of the plot.
  view.lowPixel = view.IsVertical() ? pane.plot.bottom() : pane.plot.left();
  view.highPixel = view.IsVertical() ? pane.plot.top() : pane.plot.right();
  // Works as an exclusive or: a reversed X axis in a rotated pane would be turned twice, so it
  // isn't swapped at all.
  if (view.axis->reversed != (pane.rotated && Is_X_Axis(number))) {
    std::swap(view.lowPixel, view.highPixel);
  }
}

}  // namespace

std::string Argument_Text(const ChartAxis& axis, const PointGp& node) {
  if (axis.valueType == ChartValueType::Text) return node.label;
  if (Has_Date(axis.valueType)) return Format_Date(node.labelDate, Point_Label_Format(axis));
  return Format_Axis_Value(axis, node.X());
}

// Takes the model's index, which differs from the place in the vector, as series that are hidden,
// in other panes or without axes aren't bound. For those the result is null.
const SeriesView* PaneView::FindSeries(size_t wanted) const {
  const auto found = std::ranges::find(series, wanted, &SeriesView::index);
  return found == series.end() ? nullptr : &*found;
}

Scene::Scene(const ChartModel& model, QSizeF size, const QFont& font, const Zooms& zooms)
    : model_(model), bounds_({}, size), font_(font), metrics_(font), panes_(model.GetPaneCount()) {
  for (size_t i = 0; i < panes_.size(); ++i) {
    panes_[i].index = i;
    BindSeries(panes_[i]);
  }
  // Panes that lead themselves go first, because the others copy the finished X axes of their
  // leader.
  for (const bool leads : {true, false}) {
    for (PaneView& pane : panes_) {
      if (leads != (pane.leader == pane.index)) continue;
      // X goes before Y, since the Y range is taken from the nodes that SetXRange marks as shown.
      // Lines need both ranges, as those outside are dropped.
      for (AxisNumber number : {kAxisX, kSecondaryX}) SetXRange(pane, number, zooms[pane.index]);
      for (AxisNumber number : {kAxisY, kSecondaryY}) SetYRange(pane, number);
      for (AxisNumber number : kAllAxes) PlaceLines(pane, number);
      Set_Bars_Side_By_Side(pane.series);
    }
  }
  const double top = LayOutLegend(LayOutTitles(kMargin));
  PlacePanes(bounds_.adjusted(kMargin, top, -kMargin, -kMargin));
  for (PaneView& pane : panes_) Lay_Out_Figures(*this, pane);
}

// --- Titles and legend

QFont Scene::TitleFont(size_t position) const {
  QFont font = font_;
  if (position > 0) return font;
  font.setBold(true);
  // QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize()
  // would return -1. A font of 12 pixels makes a heading of 15.
  font.setPixelSize(qRound(QFontInfo(font_).pixelSize() * kHeadingScale));
  return font;
}

double Scene::LayOutTitles(double top) {
  for (size_t i = 0; i < model_.Titles().size(); ++i) {
    // An empty title still gets a box, of height 0, so that boxes and titles keep the same
    // indexes; Paint_Titles relies on it.
    const double height = model_.Titles()[i].empty() ? 0 : QFontMetricsF(TitleFont(i)).height() + 2;
    titleBoxes_.emplace_back(kMargin, top, bounds_.width() - 2 * kMargin, height);
    top += height;
  }
  return top;
}

double Scene::LayOutLegend(double top) {
  constexpr size_t kMostShares = 24;
  for (size_t i = 0; i < model_.SeriesCount() && model_.GetAppearance().legend; ++i) {
    const ChartSeriesSlot& series = model_.Series(i);
    if (!series.visible) continue;
    if (!series.Traits().ShowsShares()) {
      if (!series.name.empty())
        legend_.push_back({To_QString(series.name), model_.SeriesColour(i), {}});
      continue;
    }
    // A series that shows shares is listed by its nodes, each with its own colour, instead of by
    // its name.
    const ChartAxis& axis = model_.GetAxis(series.pane, series.XAxis());
    for (size_t node = 0; node < std::min(series.Nodes().size(), kMostShares); ++node) {
      legend_.push_back(
          {To_QString(Argument_Text(axis, series.Nodes()[node])), model_.NodeColour(i, node), {}});
    }
  }

  const double height = metrics_.height() + kLabelPadding;
  QPointF corner(kMargin, top);
  for (LegendEntry& entry : legend_) {
    const double width = kSwatchSize + kLabelPadding + metrics_.horizontalAdvance(entry.text);
    // The first test keeps an entry wider than the chart from leaving an empty row above itself.
    if (corner.x() > kMargin && corner.x() + width > bounds_.width() - kMargin) {
      corner = {kMargin, corner.y() + height};
    }
    entry.box = {corner, QSizeF(width + 1, height)};
    corner.rx() += width + kLegendGap;
  }
  return corner.y() + (legend_.empty() ? 0 : height) + kLabelPadding;
}

// --- Ranges

void Scene::BindSeries(PaneView& pane) {
  pane.leader = pane.index;
  pane.rotated = model_.GetAppearance().panes[pane.index].rotated;
  for (AxisNumber number : kAllAxes) {
    pane.axes[number].axis = &model_.GetAxis(pane.index, number);
    pane.axes[number].edge = Edge_Of(number, pane.rotated);
  }
  bool hasOwnPoints = false;
  for (size_t i = 0; i < model_.SeriesCount(); ++i) {
    const ChartSeriesSlot& series = model_.Series(i);
    if (series.pane != pane.index || !series.visible || !series.Traits().HasAxes()) continue;
    AxisView& x = pane.axes[series.XAxis()];
    AxisView& y = pane.axes[series.YAxis()];
    x.used = x.labelled = y.used = y.labelled = true;
    pane.series.push_back({i, &series, &model_.GetAppearance().series[i], &x, &y, {}, {}});
    // One series without a source makes the pane its own leader. Until one turns up, the last
    // bound series decides, and its source can be read because a series lacking one has just set
    // the flag.
    hasOwnPoints = hasOwnPoints || !series.source;
    pane.leader = hasOwnPoints ? pane.index : model_.Series(*series.source).pane;
  }
}

void Scene::SetXRange(PaneView& pane, AxisNumber number, Zoom zoom) {
  AxisView& x = pane.axes[number];
  if (!x.used) return;
  PaneView& leader = panes_[pane.leader];
  const bool follows = &leader != &pane && leader.axes[number].used;
  if (follows) {
    const AxisView& model = leader.axes[number];
    // The follower keeps its own edge but takes over range, dates and names, so equal categories
    // stand at equal places in both panes. Lines and ticks start empty and are filled later for
    // this pane.
    x = {.axis = model.axis,
         .edge = x.edge,
         .used = true,
         .labelled = true,
         .range = model.range,
         .dates = model.dates,
         .isText = model.isText,
         .names = model.names};
    // When the next pane below repeats the same axis at its bottom, the leader's labels give way.
    if (x.edge == Edge::Bottom && model.edge == Edge::Bottom && leader.index + 1 == pane.index) {
      leader.axes[number].labelled = false;
    }
  } else if (const auto first = model_.LeadingSeries(pane.index, number);
             first && Has_Date(x.axis->valueType)) {
    x.dates = &model_.Series(*first).Nodes();
  }
  x.isText = x.axis->valueType == ChartValueType::Text;

  Range whole;
  double padding = x.isText ? 0.5 : 0;
  for (SeriesView& view : pane.series) {
    if (view.x != &x || view.Nodes().empty()) continue;
    for (size_t i = 0; x.isText && i < view.Nodes().size(); ++i) {
      // The size is read before the insertion, so a new category gets the next free number: A, B,
      // A become 0, 1, 0. A follower adds its extra categories after the copied ones.
      whole.Include(x.names.try_emplace(view.Nodes()[i].label, x.names.size()).first->second);
    }
    // Only both ends are read, so outside text axes the nodes have to be in order of X.
    whole.Include(view.Position(0));
    whole.Include(view.Position(view.Nodes().size() - 1));
    if (view.HasBodies() || view.Family() == StyleFamily::Bubbles) {
      view.step = Step_Of(model_, view);
      // Leaves room for the half of a body that sticks out beyond the first and last point. Bars
      // 10 apart on a numeric axis get 7.5 at each end.
      padding = std::max(padding, view.step * (x.isText ? 0.5 : 0.75));
    }
  }
  if (!follows) {
    if (x.axis->view && Is_Usable(*x.axis->view)) {
      whole = Widened(*x.axis->view, x.IsCategorical() ? padding : 0);
    } else if (!whole.IsEmpty()) {
      whole = Widened(whole, padding > 0 ? padding : whole.Span() * kLineHeadroom);
    }
    // Categories are counted places, so a default axis is passed to keep the value type of the
    // real one from choosing the widening.
    whole = With_Span(whole, x.IsCategorical() ? ChartAxis{} : *x.axis);
    // A whole of 0 to 200 with a zoom of 0.25 to 0.5 shows 50 to 100. Followers skip this, since
    // the range they copied is already zoomed.
    const Range part{whole.low + zoom.low * whole.Span(), whole.low + zoom.high * whole.Span()};
    x.range = Is_Usable(part) ? part : whole;
  }

  for (SeriesView& view : pane.series) {
    if (view.x != &x) continue;
    const Stretch inside = view.Within(x.range);
    // Reaches past the visible stretch to a neighbour on each side where there is one, so that a
    // line can run on to the plot's edge. With none after it, end - 1 + 1 gives end again, even
    // for 0, because unsigned numbers wrap.
    view.shown = {view.Nodes().RealBefore(inside.first).value_or(inside.first),
                  view.Nodes().RealFrom(inside.end).value_or(inside.end - 1) + 1};
  }
}

void Scene::SetYRange(PaneView& pane, AxisNumber number) {
  AxisView& y = pane.axes[number];
  if (!y.used) return;
  // Piles are built first, since the loop below tells stacked series by their filled stack.
  Stack_Series(pane.series, StyleFamily::Bars, &y);
  Stack_Series(pane.series, StyleFamily::Area, &y);

  Range values;
  bool startsAtZero = false;
  bool hasBubbles = false;
  for (SeriesView& view : pane.series) {
    if (view.y != &y) continue;
    // Only shown nodes count, so the Y range adapts when X is zoomed. The largest bubble below is
    // taken from all nodes and doesn't change with the zoom.
    values.Include(view.Extremes(view.shown));
    if (!view.stack.empty() || (view.Family() == StyleFamily::Bars && !view.series->IsRanged())) {
      startsAtZero = true;
    }
    if (view.Family() != StyleFamily::Bubbles) continue;
    hasBubbles = true;
    for (size_t i = 0; i < view.Nodes().size(); ++i) {
      view.largestBubble = std::max(view.largestBubble, std::abs(view.Nodes()[i].values[kY2]));
    }
  }
  // Returns only after the loop, since stacks and the largest bubble are needed with a fixed range
  // too.
  if (y.axis->view && Is_Usable(*y.axis->view)) {
    y.range = *y.axis->view;
    return;
  }
  startsAtZero = startsAtZero && !Is_Temporal(y.axis->valueType);
  if (startsAtZero) values.Include(0);
  values = With_Span(values, *y.axis);
  y.range = Widened(values, values.Span() * kValueHeadroom * (hasBubbles ? 3 : 1));
  // Bars up to 100 get 7 of headroom, which makes -7 to 107; the low end goes back to 0 so that
  // they stand on the axis. With negative values the headroom below stays.
  if (startsAtZero && values.low == 0) y.range.low = 0;
}

void Scene::PlaceLines(PaneView& pane, AxisNumber number) {
  AxisView& view = pane.axes[number];
  if (!view.used) return;
  const AxisFormatter format = [&](AxisNumber axis, double value) {
    return Format_Axis_Value(*pane.axes[axis].axis, value);
  };
  for (const PlacedLine& placed : Lines_On_Axis(model_, pane.index, number)) {
    const double position = view.PositionOf(placed.value);
    if (!view.range.Contains(position)) continue;
    auto expand = [&](std::string_view text) {
      return To_QString(Expand_Label_Template(text, number, placed.value, placed.point, format));
    };
    const std::string_view text = placed.line->text;
    // Splits the text at the first '~' into the two texts of a line. Without one, the whole text
    // is the first and the second stays empty.
    const size_t split = text.find('~');
    view.lines.push_back({placed, position, expand(text.substr(0, split)),
                          split == text.npos ? QString() : expand(text.substr(split + 1))});
  }
}

// --- Pixels

void Scene::SetTicks(PaneView& pane, AxisNumber number) {
  AxisView& view = pane.axes[number];
  if (!view.used) return;
  // The pixels must be known first, because the choice of ticks depends on the axis's length.
  Set_Pixels(pane, view, number);
  if (view.axis->showsPointTexts) view.ticks = Point_Text_Ticks(pane, view);
  // Also reached when the axis wants point texts but no sampled node has one.
  if (view.ticks.empty()) {
    view.ticks = view.isText  ? Name_Ticks(view)
                 : view.dates ? Date_Ticks(view)
                              : Even_Ticks(view, metrics_);
  }
  Thin_Ticks(view, metrics_);
}

// The space an axis needs outside the plot. On a horizontal edge it doesn't depend on the ticks,
// so PlacePanes can ask before there are any; on a vertical one SetTicks must have run.
double Scene::Gutter(const PaneView& pane, Edge edge) const {
  const AxisView& view = *std::ranges::find(pane.axes, edge, &AxisView::edge);
  if (!view.labelled) return 0;
  double depth = view.IsVertical() ? 0 : metrics_.height();
  if (view.IsVertical()) {
    for (const Tick& tick : view.ticks)
      depth = std::max(depth, metrics_.horizontalAdvance(tick.label));
    for (const LineView& line : view.lines)
      depth = std::max(depth, metrics_.horizontalAdvance(line.tag));
    // Long labels may take at most a third of the chart's width on each side.
    depth = std::min(depth, bounds_.width() / 3);
  }
  const double title = view.axis->title.empty() ? 0 : metrics_.height() + kLabelPadding;
  return std::ceil(kTickLength + depth + kLabelPadding + title);
}

// The heights come first, since they decide the vertical labels, whose widths decide the rest.
void Scene::PlacePanes(QRectF area) {
  auto shareOf = [this](const PaneView& pane) {
    return std::max(model_.Pane(pane.index).heightPercent, kLeastPaneShare);
  };
  // Each pane takes off a gap below, though none is needed after the last, so one is added in
  // advance.
  double room = area.height() + kPaneGap;
  int shares = 0;
  for (const PaneView& pane : panes_) {
    room -= Gutter(pane, Edge::Top) + Gutter(pane, Edge::Bottom) + kPaneGap;
    shares += shareOf(pane);
  }

  double top = std::round(area.top());
  double left = 0;
  double right = 0;
  for (PaneView& pane : panes_) {
    top += Gutter(pane, Edge::Top);
    // Shares are relative and needn't add up to 100: a room of 300 with shares of 30 and 20 gives
    // 180 and 120.
    const double height = std::max(std::floor(room * shareOf(pane) / shares), 1.0);
    pane.plot = {area.left(), top, area.width(), height};
    top += height + Gutter(pane, Edge::Bottom) + kPaneGap;
    for (AxisNumber number : kAllAxes) {
      if (pane.axes[number].IsVertical()) SetTicks(pane, number);
    }
    // The widest gutter of all panes counts, so that the plots line up beneath each other.
    left = std::max(left, Gutter(pane, Edge::Left));
    right = std::max(right, Gutter(pane, Edge::Right));
  }

  for (PaneView& pane : panes_) {
    // setLeft() keeps the right edge and so changes the width; the width has to be set after it.
    pane.plot.setLeft(area.left() + left);
    pane.plot.setWidth(std::max(area.width() - left - right, 1.0));
    for (AxisNumber number : kAllAxes) {
      if (!pane.axes[number].IsVertical()) SetTicks(pane, number);
    }
  }
}

QRectF Scene::AxisLabelBox(const PaneView& pane, const AxisView& axis, double pixel,
                           const QString& text) const {
  QRectF box(0, 0, std::ceil(metrics_.horizontalAdvance(text)) + 2 * kLabelPadding,
             std::ceil(metrics_.height()) + 2);
  // Centres the box on the pixel in both directions; the switch then replaces the coordinate that
  // leads away from the axis.
  box.moveCenter({pixel, pixel});
  switch (axis.edge) {
    case Edge::Left: box.moveRight(pane.plot.left() - 1); break;
    case Edge::Right: box.moveLeft(pane.plot.right() + 1); break;
    case Edge::Top: box.moveBottom(pane.plot.top() - kTickLength); break;
    case Edge::Bottom: box.moveTop(pane.plot.bottom() + kTickLength); break;
  }
  // Keeps the label within the chart's width. The outer max wins, so a label too wide for the
  // chart is cut at its end and not at its start.
  box.moveLeft(std::round(std::max(std::min(box.left(), bounds_.width() - box.width() - 1), 1.0)));
  box.moveTop(std::round(box.top()));
  return box;
}

}  // namespace kiv::chart
