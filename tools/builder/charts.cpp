#include "builder/charts.h"

#include "qz/program/chart_flags.h"

namespace kiv::builder {
namespace {

using namespace chart_flags;

constexpr int32_t kCursorEventLine = 5;
constexpr uint16_t kSecondaryAxis = 2;

CodeRef Range_List(ProgramBuilder& program, const Exprs& list) {
  return program.Assemble({Each(list), U8(kEndOfRange)});
}

SeriesHandle Add_Series(const ChartHandle& chart, const Expr& name) {
  ChartDef& def = chart.Chart();
  def.series.emplace_back().name = chart.Program().Expression(name);
  return {chart.Program(), def, def.seriesCount++};
}

}  // namespace

AxisHandle AxisHandle::Type(AxisType type) const {
  def_->flags |= static_cast<int>(type) << kValueTypeShift;
  return *this;
}

AxisHandle AxisHandle::Title(const Expr& title) const {
  def_->title = program_->Expression(title);
  return *this;
}

AxisHandle AxisHandle::Format(const Expr& format) const {
  def_->numberFormat = program_->Expression(format);
  return *this;
}

AxisHandle AxisHandle::Margin(const Expr& percent) const {
  def_->marginPercent = program_->Expression(percent);
  return *this;
}

AxisHandle AxisHandle::Minimum(const Exprs& list) const {
  def_->minimum = Range_List(*program_, list);
  return *this;
}

AxisHandle AxisHandle::Maximum(const Exprs& list) const {
  def_->maximum = Range_List(*program_, list);
  return *this;
}

AxisHandle AxisHandle::Line(const Expr& value, const Expr& text, uint16_t label) const {
  def_->lines.push_back({.kind = static_cast<int32_t>(def_->lines.size() + 1),
                         .label = label,
                         .value = program_->Expression(value),
                         .text = program_->Expression(text)});
  return *this;
}

AxisHandle AxisHandle::Crosshair(uint16_t label) const {
  def_->lines.push_back({.kind = kCrosshairLine, .label = label});
  return *this;
}

SeriesHandle SeriesHandle::Candles(const Expr& origin, const Expr& width) const {
  Def().flags |= kCandles;
  Def().parameter = program_->Expression(origin);
  Def().candleWidth = program_->Expression(width);
  return *this;
}

SeriesHandle SeriesHandle::OnSecondaryY() const {
  Def().yAxis = kSecondaryAxis;
  return *this;
}

SeriesHandle SeriesHandle::Excluding(const Expr& condition) const {
  Def().exclusion = program_->Expression(condition);
  return *this;
}

// Its number is clear of the axes' own lines and of those of the other series.
SeriesHandle SeriesHandle::Line(SeriesLine kind, const Expr& text) const {
  const size_t number = (index_ + 2) * ChartSeriesDef::kMaxLines + Def().lines.size();
  Def().lines.push_back({.number = static_cast<int32_t>(number),
                         .text = program_->Expression(text),
                         .kind = static_cast<int32_t>(kind)});
  return *this;
}

SeriesHandle SeriesHandle::Mark(SeriesMark kind, const Expr& text) const {
  Def().calcLines.push_back(
      {.kind = static_cast<int32_t>(kind), .text = program_->Expression(text)});
  return *this;
}

SeriesHandle SeriesHandle::OnCursor(const Exprs& variables, const Body& body) const {
  Operands block;
  for (const Expr& variable : variables) block.push_back(Operands{U8(kParameterMarker), variable});
  block.push_back(Operands{U8(kCodeMarker), U16(0), Bytes(program_->Compile(body).Bytes())});
  Def().calcLines.push_back({.kind = kCursorEventLine, .procedure = program_->Assemble(block)});
  return *this;
}

ChartHandle ChartHandle::Title(const Expr& text) const {
  Part(ObjectKind::Title, 1, 1).Attr().title = Program().Expression(text);
  return *this;
}

ChartHandle ChartHandle::WithZoomButtons() const {
  Container().flags6 |= kHasZoomButtons;
  return *this;
}

AxisHandle ChartHandle::Axis(size_t pane, ChartAxisId axis) const {
  std::optional<ChartPaneDef>& paneDef = Chart().panes.at(pane);
  if (!paneDef) paneDef.emplace();
  std::optional<ChartAxisDef>& axisDef = paneDef->axes[static_cast<size_t>(axis)];
  if (!axisDef) axisDef.emplace();
  return {Program(), *axisDef};
}

SeriesHandle ChartHandle::Series(const Expr& name, const ViewHandle& view,
                                 const Exprs& values) const {
  const SeriesHandle series = Add_Series(*this, name);
  series.Def().file = view.Ref().file;
  series.Def().view = view.Ref().space;
  for (size_t i = 0; i < values.size(); ++i)
    series.Def().values.at(i) = Program().Expression(values[i]);
  return series;
}

SeriesHandle ChartHandle::Derived(const Expr& name, DerivedSeries kind, int period) const {
  const SeriesHandle series = Add_Series(*this, name);
  series.Def().flags = static_cast<int>(kind) << kDerivedShift;
  series.Def().parameter = Program().Expression(period);
  return series;
}

ChartHandle ChartIn(const FormHandle& form, int row, int column, int height, int width,
                    const Expr& appearance) {
  const ChartHandle chart(form.Part(ObjectKind::Chart, row, column, height, width));
  chart.Chart().appearanceFile = form.Program().Expression(appearance);
  return chart;
}

}  // namespace kiv::builder
