// The control that fills a chart from its definition and from the program's files, keeps it in step
// with their records, and tells the program what the user does to its points.
#pragma once

#include "db/record_change.h"
#include "kiv/chart/chart_window.h"
#include "kiv/forms/control.h"
#include "qz/program/chart_def.h"

namespace kiv {

class CVentanaControlGraph : public CVentanaControl, private ChartOwner {
 public:
  explicit CVentanaControlGraph(ControlSite site);

  void Create() override;
  void Destroy() override;
  void Redisplay(int argument = 0) override;
  void ApplyStyle() override { Redisplay(); }
  void Layout() override;

 private:
  struct ChartSeriesBinding {
    bool opened = false;
    std::optional<uint32_t> viewStamp;  // of the last load; none asks for another
  };

  // The context of its binding is its place in boundLines_, from 1.
  struct ChartBoundLine {
    DisplayBindingPtr binding;
    size_t pane = 0;
    chart::AxisNumber axis{};
    size_t index = 0;  // among the axis' real lines
    const ChartAxisLineDef* definition = nullptr;
  };

  struct RecordPoint {
    chart::PointValues values{};
    std::string label;
    std::array<std::string, 2> texts;
    bool hidden = false;
  };

  // chart_host.cpp
  Rect DefinedBounds();
  bool ApplyHiddenState();
  bool LoadChartAppearance();
  void Configure();
  void ApplyTitlesAndAxes();

  // chart_host_axes.cpp
  const ChartAxisDef* AxisDef(size_t pane, chart::AxisNumber axis) const;
  void ApplyRanges();
  void ApplyAxisLines(size_t pane, chart::AxisNumber axis);
  void SetAxisLine(const ChartBoundLine& line);
  bool UpdateAxisRange(size_t pane, chart::AxisNumber axis) override;
  void RefreshBoundConstantLine(int64_t context) override;

  // chart_host_series.cpp
  size_t BoundSeriesCount() const;
  void ApplySeries();
  void ApplySeriesKind(size_t index);
  void ApplySeriesLines(size_t index);
  void LoadPoints(size_t index);
  bool IsExcluded(size_t index) const;
  std::optional<RecordPoint> EvaluatePoint(size_t index);
  void AddPoint(size_t index, uint32_t record, RecordPoint point);
  void AddPointFromRecord(size_t index, uint32_t record);
  void UpdatePointFromRecord(size_t index, uint32_t record);
  void OnRecordChanged(const RecordChange& change);
  void FollowRecord(size_t index, const RecordChange& change);
  int OnChartEvent(chart::PointRef point, int code) override;
  void RunCursorEvent(const CodeRef& procedure, const std::vector<std::string>& texts) override;

  const std::shared_ptr<const ChartDef> def_;
  CQChart* chart_ = nullptr;
  bool configured_ = false;
  bool configuring_ = false;
  std::vector<ChartSeriesBinding> seriesBindings_;
  std::vector<ChartBoundLine> boundLines_;
  RecordListening listening_;
};

}  // namespace kiv
