// Everything that a chart knows, without a window: up to six series in up to three panes.
//
// The owner sets the series and the axes, adds the points, and then calls RebuildSeries,
// ComputeAxisRanges, ApplyPaneRanges and ApplyAxisFormat. From then on single points may come and
// go, and all that is computed from them follows. Series and pane numbers must be within the
// limits. One thread only.
#pragma once

#include "kiv/chart/model/appearance.h"
#include "kiv/chart/model/date_labels.h"
#include "kiv/chart/model/series.h"

namespace kiv::chart {

// A node, named so that it can be kept while points come and go.
struct PointRef {
  size_t series = 0;
  PointKey key = 0;

  friend bool operator==(PointRef, PointRef) = default;
};

enum class AppearanceLoad { Unchanged, Applied, Failed };

class ChartModel {
 public:
  ChartModel();
  virtual ~ChartModel() = default;

  size_t SeriesCount() const { return seriesCount_; }
  size_t GetPaneCount() const { return paneCount_; }
  ChartSeriesSlot& Series(size_t index) { return slots_.at(index); }
  const ChartSeriesSlot& Series(size_t index) const { return slots_.at(index); }
  ChartPane& Pane(size_t index) { return panes_.at(index); }
  const ChartPane& Pane(size_t index) const { return panes_.at(index); }
  ChartAxis& GetAxis(size_t pane, AxisNumber axis) { return Pane(pane).axes[axis]; }
  const ChartAxis& GetAxis(size_t pane, AxisNumber axis) const { return Pane(pane).axes[axis]; }
  ChartAxis& XAxisOf(size_t series) { return GetAxis(Series(series).pane, Series(series).XAxis()); }
  ChartAxis& YAxisOf(size_t series) { return GetAxis(Series(series).pane, Series(series).YAxis()); }

  // --- Appearance and titles (chart_model.cpp)

  void SetBaseDirectory(std::string path) { baseDirectory_ = std::move(path) + '\\'; }
  // After Failed the look is the same as before; after Applied, call SetSeriesCount.
  AppearanceLoad LoadAppearance(std::string_view specification);
  void SetAppearance(Appearance appearance);
  const Appearance& GetAppearance() const { return appearance_; }
  // The appearance's, until the program's style overrides some.
  ChartColours& Colours() { return colours_; }
  const ChartColours& Colours() const { return colours_; }
  Colour PaletteColour(size_t index) const;
  Colour SeriesColour(size_t series) const;
  // A candle or a volume is coloured by its direction.
  Colour NodeColour(size_t series, size_t index) const;

  void ClearTitles() { titleBuffer_.clear(); }
  void AddTitle(std::string_view text);
  // An empty title, or a missing one, leaves the one that was in its place.
  void ApplyTitles();
  const std::vector<std::string>& Titles() const { return titles_; }

  // --- Series (chart_model.cpp)

  // Gives each its style and pane from the appearance.
  void SetSeriesCount(size_t count);
  // Axes 0 and 1 are the primary one.
  void SetSeriesAxes(size_t series, bool asPrevious, int xAxis, int yAxis);
  void SetSkipFirstPoints(size_t series, bool on);

  // --- Values (chart_model.cpp). What cannot be converted is 0.

  double ConvertAxisValue(const ChartAxis& axis, double value);
  double ConvertAxisInterval(const ChartAxis& axis, double interval);

  // --- Points (chart_points.cpp)

  // Takes values as the program holds them. One that is no finite number hides the point.
  PointGp& AddPoint(size_t series, const PointValues& values, PointKey key, bool hidden = false,
                    std::string_view label = {});
  void ClearSeriesPoints(size_t series);
  // Builds the mirrors, candles, volumes, averages and marks from nothing.
  void RebuildSeries();

  // Brings all that in line with one added point. These two end with RefreshRanges, and answer
  // false when the series is hidden or lacks the key.
  bool UpdatePoint(size_t series, PointKey key);
  bool RemovePoint(size_t series, PointKey key);
  void RenumberPoint(size_t series, PointKey from, PointKey to);

  // Several series share a date axis, so each holds a mirror for the dates it lacks.
  bool HasLinkedX() const { return linkedX_; }
  // The record behind a node: for a candle and what is made from it, that of its close.
  std::optional<PointRef> RecordOf(PointRef node) const;

  // --- Axes and panes (chart_ranges.cpp)

  void ComputeAxisRanges();
  void ComputeAxisRange(size_t pane, AxisNumber axis);
  // From the margin and the fixed bounds.
  std::optional<Range> ComputeViewRange(const ChartAxis& axis);
  void ApplyPaneRanges(size_t pane);
  // Asks for the range values again, and applies them.
  void RefreshRanges(size_t pane);
  // A volume's pane takes the settings of the pane before it.
  void ApplyAxisFormat(size_t pane, AxisNumber axis);
  void DistributePaneHeights();

  // The first visible series with points of its own on that X axis: on a date axis, each of its
  // nodes is one step.
  std::optional<size_t> LeadingSeries(size_t pane, AxisNumber axis) const;
  // Lays the labels of the date axes out again, if they have changed enough. True if it did.
  bool RelabelTimeAxes(int width, const DateFormatter& format);

 protected:
  // What is drawn has changed.
  virtual void OnChanged() {}
  // The axis' range values may be set again, by program code that can change anything.
  virtual void AskAxisRange(size_t /*pane*/, AxisNumber) {}

 private:
  void TraceConversionError(std::string_view heading, std::string_view titleLabel,
                            std::string_view valueLabel, double value);
  bool SharesDates() const;
  bool IsColouredByDirection(size_t series) const;
  bool IsMirrored(size_t series) const;
  void MirrorPoint(double x);
  void Prepare(size_t series, std::optional<size_t> source);
  double VolumeScale(size_t series);
  void OnNodeChanged(size_t series, const NodeChange& change);
  void OnPointChanged(size_t series, double x);
  double MarginOf(const ChartAxis& axis, double span, double value);
  Range ToCategories(size_t pane, AxisNumber number, Range view) const;

  std::array<ChartSeriesSlot, kMaxSeries> slots_;
  std::array<ChartPane, kMaxPanes> panes_;
  size_t seriesCount_ = 0;
  size_t paneCount_ = 0;
  bool linkedX_ = false;
  DateParts baseDate_;
  int conversionErrors_ = 0;

  std::string titleBuffer_;  // each followed by '~'
  std::vector<std::string> titles_;
  std::string baseDirectory_;
  std::optional<AppearanceNames> appearanceNames_;
  Appearance appearance_;
  ChartColours colours_;
};

}  // namespace kiv::chart
