/*
 * Holds the look, titles and series set-up of a chart and converts program values for its axes.
 * LoadAppearance leads to SetAppearance, and SetSeriesCount then copies styles and panes from the
 * new look into the slots. Colours are resolved on request, with the program's choice ahead of the
 * files and the palette last. Changes to look, titles or series count are announced through
 * OnChanged.
 */
#include "kiv/chart/model/chart_model.h"

#include "qz/base/trace_log.h"

namespace kiv::chart {
namespace {

constexpr size_t kTitleRoom = 259;
constexpr char kTitleEnd = '~';
// Failures past this count are not logged, so a long run of bad values cannot flood the log.
constexpr int kTracedConversionErrors = 3;

}  // namespace

ChartModel::ChartModel() { Date_Split(Date_Today(), baseDate_); }

AppearanceLoad ChartModel::LoadAppearance(std::string_view specification) {
  std::optional<AppearanceNames> names = Read_Appearance_Names(baseDirectory_, specification);
  if (!names) return AppearanceLoad::Failed;
  // Compares names, not contents. Before the first load there are no names, so even an empty
  // specification counts as new and is applied.
  if (names == appearanceNames_) return AppearanceLoad::Unchanged;

  std::optional<Appearance> appearance = Read_Appearance(baseDirectory_, *names);
  if (!appearance) return AppearanceLoad::Failed;
  // Stored only once the files have been read, so a failed load can be tried again under the same
  // names.
  appearanceNames_ = std::move(names);
  SetAppearance(std::move(*appearance));
  return AppearanceLoad::Applied;
}

void ChartModel::SetAppearance(Appearance appearance) {
  appearance_ = std::move(appearance);
  // Replaces the working colours too, which drops any overrides made through Colours().
  colours_ = appearance_.colours;
  OnChanged();
}

Colour ChartModel::PaletteColour(size_t index) const {
  // Indexes wrap round: with the eight default colours, index 9 gives the second one.
  return appearance_.palette[index % appearance_.palette.size()];
}

Colour ChartModel::SeriesColour(size_t index) const {
  const ChartSeriesSlot& series = Series(index);
  if (series.ShowsFourValues()) {
    // The program's colours for candles count only as a pair; with one of them missing, the
    // standard rising and falling colours apply.
    return series.colour && series.fallingColour ? *series.colour : colours_.rising;
  }
  if (IsColouredByDirection(index)) return colours_.rising;
  return series.colour.value_or(appearance_.series[index].colour.value_or(PaletteColour(index)));
}

Colour ChartModel::NodeColour(size_t index, size_t node) const {
  const ChartSeriesSlot& series = Series(index);
  // Where nodes are shares of a whole, they need different colours, so the palette is indexed by
  // node instead of by series.
  if (series.Traits().ShowsShares()) return PaletteColour(node);
  if (series.ShowsFourValues() && series.IsFalling(node)) {
    return series.colour && series.fallingColour ? *series.fallingColour : colours_.falling;
  }
  if (IsColouredByDirection(index) && series.Nodes()[node].values[kY2] == +kFalling) {
    return colours_.falling;
  }
  return SeriesColour(index);
}

// A volume takes the colours of rising and falling candles, unless it has a colour of its own.
bool ChartModel::IsColouredByDirection(size_t index) const {
  const ChartSeriesSlot& series = Series(index);
  return series.kind == ChartSeriesKind::Volume && !series.colour &&
         !appearance_.series[index].colour;
}

void ChartModel::AddTitle(std::string_view text) {
  titleBuffer_.append(text).push_back(kTitleEnd);
  // The cut may take the closing '~' with it; ApplyTitles reads the last title without one.
  titleBuffer_.resize(std::min(titleBuffer_.size(), kTitleRoom));
}

void ChartModel::ApplyTitles() {
  std::string_view rest = titleBuffer_;
  // Empty titles still count as positions: "Sales~~2024~" sets the first and third and leaves the
  // second as it was.
  for (size_t position = 0; !rest.empty(); ++position) {
    const std::string_view title = rest.substr(0, rest.find(kTitleEnd));
    rest.remove_prefix(std::min(title.size() + 1, rest.size()));
    if (title.empty()) continue;
    if (titles_.size() <= position) titles_.resize(position + 1);
    titles_[position] = title;
  }
  OnChanged();
}

void ChartModel::SetSeriesCount(size_t count) {
  seriesCount_ = std::min(count, kMaxSeries);
  paneCount_ = 0;
  for (size_t i = 0; i < seriesCount_; ++i) {
    slots_[i].styleCode = appearance_.series[i].style;
    slots_[i].pane = appearance_.series[i].pane;
    // The highest pane in use sets the count, so one series in pane 2 makes three panes.
    paneCount_ = std::max(paneCount_, slots_[i].pane + 1);
  }
  OnChanged();
}

void ChartModel::SetSeriesAxes(size_t index, bool asPrevious, int xAxis, int yAxis) {
  ChartSeriesSlot& series = Series(index);
  // The first series has none before it, so it falls back to the axis numbers. The copy takes the
  // neighbour's present setting, so axes should be set in ascending order.
  const bool copies = asPrevious && index > 0;
  series.xSecondary = copies ? Series(index - 1).xSecondary : xAxis > 1;
  series.ySecondary = copies ? Series(index - 1).ySecondary : yAxis > 1;
}

void ChartModel::SetSkipFirstPoints(size_t index, bool on) {
  Series(index).skipFirstPoints = on;
  Series(index).MarkStatisticsStale();
  // The axis is looked up through the series' pane and axis choice, so both must be set before
  // this call.
  YAxisOf(index).LockMargin(on);
}

double ChartModel::ConvertAxisValue(const ChartAxis& axis, double value) {
  const std::optional<double> date = Value_To_Ole_Date(axis.valueType, value, baseDate_);
  if (!date) TraceConversionError("GRAFICO VALOR", " title=", " error=", value);
  // The 0 returned on failure is also a real OLE date, 30 December 1899, so callers cannot tell
  // the two apart.
  return date.value_or(0);
}

double ChartModel::ConvertAxisInterval(const ChartAxis& axis, double interval) {
  const std::optional<double> span = Interval_To_Ole_Span(axis.valueType, interval, baseDate_);
  if (!span) TraceConversionError("GRAFICO INTERVALO", " title= ", " date_error= ", interval);
  return span.value_or(0);
}

void ChartModel::TraceConversionError(std::string_view heading, std::string_view titleLabel,
                                      std::string_view valueLabel, double value) {
  if (conversionErrors_ == kTracedConversionErrors) return;
  ++conversionErrors_;
  Log_Begin_Line(heading);
  Log_Append({LogItem::Bracketed(titleLabel), LogItem::Plain(titleBuffer_),
              LogItem::Bracketed(valueLabel), LogItem::Real(value)});
}

}  // namespace kiv::chart
