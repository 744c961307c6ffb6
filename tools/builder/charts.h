// Charts in a few lines.
//
//   auto chart = ChartIn(form, 2, 2, 14, 60, "velas");
//   chart.Series("Precio", trades, {trades["hora"], trades["precio"], trades["monto"]})
//       .Candles(TimeValue("090000"), 500)
//       .Line(SeriesLine::Last, "$(v)");
//   chart.Derived("Volumen", DerivedSeries::Volume);
//   chart.Axis(0, ChartAxisId::Y).Format("0.00").Crosshair();
//
// The pane and the style of each series come from the appearance files (docs/charts.md).
#pragma once

#include "builder/forms.h"
#include "qz/program/chart_def.h"

namespace kiv::builder {

enum class ChartAxisId { X, Y, SecondaryY, SecondaryX };
enum class AxisType { Number = 1, Time, Date, DateTime, Text };
enum class DerivedSeries { Volume = 1, SimpleAverage, ExponentialAverage };
enum class SeriesLine { Maximum = 1, Minimum, Mean, First, Last };
enum class SeriesMark { Peaks = 1, Valleys, First, Last };

class AxisHandle {
 public:
  AxisHandle(ProgramBuilder& program, ChartAxisDef& def) : program_(&program), def_(&def) {}

  ChartAxisDef& Def() const { return *def_; }
  AxisHandle Type(AxisType type) const;
  AxisHandle Title(const Expr& title) const;
  AxisHandle Format(const Expr& format) const;
  AxisHandle Margin(const Expr& percent) const;
  // The bound ("" for that of the data), and perhaps a step and a limit.
  AxisHandle Minimum(const Exprs& list) const;
  AxisHandle Maximum(const Exprs& list) const;
  // With a label, refreshing that evaluates the line again.
  AxisHandle Line(const Expr& value, const Expr& text, uint16_t label = 0) const;
  AxisHandle Crosshair(uint16_t label = 0) const;

 private:
  ProgramBuilder* program_;
  ChartAxisDef* def_;
};

class SeriesHandle {
 public:
  SeriesHandle(ProgramBuilder& program, ChartDef& chart, size_t index)
      : program_(&program), chart_(&chart), index_(index) {}

  // Good until the next series is added.
  ChartSeriesDef& Def() const { return chart_->series[index_]; }
  // Y1 is then the price and Y2 the volume.
  SeriesHandle Candles(const Expr& origin, const Expr& width) const;
  SeriesHandle OnSecondaryY() const;
  SeriesHandle Excluding(const Expr& condition) const;
  SeriesHandle Line(SeriesLine kind, const Expr& text) const;
  SeriesHandle Mark(SeriesMark kind, const Expr& text) const;
  // The variables receive the texts of the point nearest to the mouse.
  SeriesHandle OnCursor(const Exprs& variables, const Body& body) const;

 private:
  ProgramBuilder* program_;
  ChartDef* chart_;
  size_t index_;
};

class ChartHandle : public FormHandle {
 public:
  explicit ChartHandle(const ObjectHandle& object) : FormHandle(object) {}

  ChartHandle Title(const Expr& text) const;
  ChartHandle WithZoomButtons() const;
  AxisHandle Axis(size_t pane, ChartAxisId axis) const;
  // X, then up to four Y values.
  SeriesHandle Series(const Expr& name, const ViewHandle& view, const Exprs& values) const;
  SeriesHandle Derived(const Expr& name, DerivedSeries kind, int period = 10) const;
};

ChartHandle ChartIn(const FormHandle& form, int row, int column, int height, int width,
                    const Expr& appearance = "");

}  // namespace kiv::builder
