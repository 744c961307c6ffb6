/*
 * Fills the series of a chart with points evaluated from records, follows later changes to those
 * records, and runs the program's code for events on the chart. ApplySeries sets up each visible
 * series and has LoadPoints walk its view. OnRecordChanged then updates single points, or drops
 * the stamps of the series and asks for a redisplay when a change reaches further. Points carry
 * their record's number, which leads from a point back to its record. Expressions read the view's
 * current record, so the view must stand on the right one before EvaluatePoint or an event handler
 * runs.
 */
#include <cmath>

#include "db/file_layer.h"
#include "db/saved_records.h"
#include "kiv/chart/chart_style.h"
#include "kiv/controls/chart_host/chart_host.h"
#include "kiv/forms/ventana.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/operands.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/walks.h"
#include "qz/program/chart_flags.h"

namespace kiv {
namespace {

using namespace chart_flags;
using chart::ChartSeriesKind;
using chart::ChartValueType;

constexpr size_t kLongestText = 79;
// The answer to the chart when the view could not be brought to the point's record, in which case
// no event is fired.
constexpr int kNotPositioned = -1;

// With 0 the series gets its points from records. With another code the chart derives them, so
// LoadPoints and OnRecordChanged pass the series over.
int Derived_Code(const ChartSeriesDef& series) {
  return (series.flags & kDerivedMask) >> kDerivedShift;
}

bool Holds(const CodeRef& condition) { return !condition || Eval_Expr_Int(condition) != 0; }

// An axis whose definition gives no type takes that of the first expression plotted on it.
void Infer_Axis_Type(chart::ChartAxis& axis, const CodeRef& expression) {
  if (axis.valueType != ChartValueType::None || !expression) return;
  switch (Eval_Code_Text(expression).value.desc.type) {
    case ValueType::Alphabetic:
    case ValueType::Text: axis.valueType = ChartValueType::Text; break;
    case ValueType::Date: axis.valueType = ChartValueType::Date; break;
    case ValueType::Time: axis.valueType = ChartValueType::Time; break;
    default: axis.valueType = ChartValueType::Number;
  }
}

// Assigns the texts to the block's parameters, then runs its code.
void Run_Inline_Code_With_Args(const CodeRef& block, const std::vector<std::string>& texts) {
  constexpr size_t kBytesBeforeCode = 2;
  CodeCursor code(block);
  // Texts go to the parameters by position. Parameters beyond the last text receive an empty one,
  // and surplus texts are ignored. If an assignment fails, the code does not run.
  for (size_t i = 0; code.Accept(kParameterMarker); ++i) {
    const std::string_view text = i < texts.size() ? std::string_view(texts[i]) : "";
    if (Failed(Assign_Operand(code, Text_Value(text)))) return;
  }
  if (code.Accept(kCodeMarker)) Run_Code(code.Here().From(kBytesBeforeCode), EndTrace::Off);
}

}  // namespace

// The chart and the definition can differ in their number of series. The smaller count keeps an
// index valid on both sides: with 3 bindings and 2 chart series, 0 and 1 are used.
size_t CVentanaControlGraph::BoundSeriesCount() const {
  return std::min(seriesBindings_.size(), chart_->SeriesCount());
}

// --- Configuration

void CVentanaControlGraph::ApplySeries() {
  chart_->BeginConfigure();
  // IsAlive is asked before each series because the expressions of the previous one may have ended
  // the control.
  for (size_t i = 0; i < BoundSeriesCount() && IsAlive(); ++i) {
    const ChartSeriesDef& definition = def_->series[i];
    chart::ChartSeriesSlot& series = chart_->Series(i);
    series.visible =
        !(definition.flags & kHasVisibility) || Eval_Expr_Int(definition.visibility) != 0;
    if (!series.visible) {
      // It misses the changes made meanwhile.
      seriesBindings_[i].viewStamp.reset();
      continue;
    }
    Apply_Series_Style(definition.flags & kHasSeriesStyle ? definition.style : CodeRef(), series);
    chart_->SetSeriesAxes(i, Derived_Code(definition) != 0, definition.xAxis, definition.yAxis);
    // One bit for each value that has an expression. EvaluatePoint skips the same missing values,
    // so the mask matches what the points are given.
    series.valueMask = 0;
    for (chart::ValueIndex value : chart::kAllValues) {
      if (definition.values[value]) series.valueMask |= Value_Bit(value);
    }
    // Must precede LoadPoints, since EvaluatePoint treats X as a label when the axis' type is
    // Text. Once a type is set, further series on the same axis leave it alone.
    Infer_Axis_Type(chart_->XAxisOf(i), definition.values[chart::kX]);
    Infer_Axis_Type(chart_->YAxisOf(i), definition.values[chart::kY1]);
    ApplySeriesKind(i);
    ApplySeriesLines(i);
    if (definition.firstPoints) {
      chart_->SetSkipFirstPoints(
          i, Eval_Expr_Text(definition.firstPoints).value == "SIN_PRIMEROS_PUNTOS");
    }
    if (Derived_Code(definition) == 0) LoadPoints(i);
  }
  // Done once, after the loop, when the points of all series are in place. ApplyRanges needs the
  // resulting data range for bounds that follow the data.
  chart_->RebuildSeries();
  chart_->ComputeAxisRanges();
}

void CVentanaControlGraph::ApplySeriesKind(size_t index) {
  const ChartSeriesDef& definition = def_->series[index];
  chart::ChartSeriesSlot& series = chart_->Series(index);
  const int derived = Derived_Code(definition);
  // Code 0 is a plain series and the others are shifted by one: code 1 becomes kind 2. The
  // parameter is then the period, except for Volume, and a period that fails to evaluate leaves
  // the old one.
  series.kind = derived == 0 ? ChartSeriesKind::Plain : ChartSeriesKind{derived + 1};
  if (series.IsDerived() && series.kind != ChartSeriesKind::Volume && definition.parameter) {
    if (const auto period = Eval_Expr_Short(definition.parameter)) series.period = period.value;
  }
  if (!(definition.flags & kCandles)) return;

  // Candles replace the kind chosen above. For them the parameter is the origin of the buckets, 0
  // if it is absent or fails, and candleWidth is their width, both converted to the units of the X
  // axis.
  series.kind = ChartSeriesKind::Candles;
  const chart::ChartAxis& axis = chart_->XAxisOf(index);
  const Evaluated<double> origin = Eval_Expr_Double(definition.parameter);
  const double width = Eval_Expr_Double(definition.candleWidth).value;
  series.bucketOrigin =
      definition.parameter && origin ? chart_->ConvertAxisValue(axis, origin.value) : 0;
  series.bucketWidth = chart_->ConvertAxisInterval(axis, width);
}

void CVentanaControlGraph::ApplySeriesLines(size_t index) {
  const ChartSeriesDef& definition = def_->series[index];
  std::vector<chart::ChartConstantLine> lines;
  for (const ChartSeriesLineDef& line : definition.lines) {
    // Kinds from kXSideLine upwards belong to the X axis and are counted from there, so kXSideLine
    // + 1 becomes kind 1 on X.
    const bool onXAxis = line.kind >= kXSideLine;
    const bool shown = Holds(line.condition);
    // A line whose condition fails is kept with shown off and its text unevaluated, whereas a
    // calculated line in that state is left out of its list altogether.
    lines.push_back({.number = line.number,
                     .kind = chart::LineKind{onXAxis ? line.kind - kXSideLine : line.kind},
                     .onXAxis = onXAxis,
                     .shown = shown,
                     .text = shown ? Eval_Expr_Text(line.text).value : "",
                     .style = chart::Resolve_Line_Style(line.style, chart_->ChartPen())});
  }
  std::vector<chart::ChartCalcLine> calcLines;
  for (const ChartCalcLineDef& line : definition.calcLines) {
    if (!Holds(line.condition)) continue;
    calcLines.push_back(
        {chart::CalcLineKind{line.kind}, Eval_Expr_Text(line.text).value, line.procedure});
  }
  chart_->Series(index).constantLines = std::move(lines);
  chart_->Series(index).calcLines = std::move(calcLines);
  chart_->OnChanged();
}

// --- Points from records

// The program finds its view as it left it.
void CVentanaControlGraph::LoadPoints(size_t index) {
  const ChartSeriesDef& definition = def_->series[index];
  const FileNumber file = definition.file;
  const ViewNumber view = definition.view;
  const uint32_t stamp = View_Handle(file, view);
  // The same view handle as at the last load means the points are still good, as FollowRecord has
  // kept them in step, and the walk is saved. An empty stamp equals no handle, so resetting
  // viewStamp forces a load.
  const bool isCurrent = std::exchange(seriesBindings_[index].viewStamp, stamp) == stamp;
  if (isCurrent && !(GetDefinition().container.flags2 & kReloadsAlways)) return;

  const SavedSlot savedRecord = Save_View_Record(file, view);
  RecordPosition savedPosition;
  const bool wasPositioned = !Failed(Get_Position(file, view, savedPosition));
  chart_->ClearSeriesPoints(index);

  const bool backwards = definition.flags & kReadsBackwards;
  const auto readFirst = backwards ? Read_Last : Read_First;
  const auto readNext = backwards ? Read_Previous : Read_Next;
  // The direction decides the order in which points are added. The walk also stops when an
  // expression evaluated for a point ends the control.
  for (auto error = readFirst(file, view); Walk_Goes_On(error) && IsAlive();
       error = readNext(file, view)) {
    RecordPosition position;
    if (!Failed(Get_Position(file, view, position))) AddPointFromRecord(index, position.number);
  }
  // The order matters: going back to the position reads a record, so the saved record is restored
  // last. If the view had no position before, only the record is restored.
  if (wasPositioned) Read_At_Position(file, view, savedPosition);
  Restore_View_Record(file, view, savedRecord);
}

bool CVentanaControlGraph::IsExcluded(size_t index) const {
  const Evaluated<int> excluded = Eval_Expr_Short(def_->series[index].exclusion);
  // An exclusion that fails to evaluate leaves the record out.
  return !excluded || excluded.value != 0;
}

// Of the view's current record. None when an expression fails.
std::optional<CVentanaControlGraph::RecordPoint> CVentanaControlGraph::EvaluatePoint(size_t index) {
  const ChartSeriesDef& definition = def_->series[index];
  const Evaluated<int> hidden = Eval_Expr_Short(definition.hidden);
  if (!hidden) return std::nullopt;

  RecordPoint point{.hidden = hidden.value != 0};
  for (chart::ValueIndex which : chart::kAllValues) {
    if (!definition.values[which]) continue;
    const chart::ChartAxis& axis =
        which == chart::kX ? chart_->XAxisOf(index) : chart_->YAxisOf(index);
    const Evaluated<double> value = Eval_Expr_Double(definition.values[which]);
    // On a text axis the label is what counts, so an expression that gives no number does not
    // reject the point as it would on other axes.
    if (which == chart::kX && axis.valueType == ChartValueType::Text) {
      point.label = Eval_Expr_Text(definition.values[which]).value;
      point.values[which] = value.value;
    } else if (value) {
      // A value of 5 on an axis with a power of ten of 3 is stored as 5000.
      point.values[which] = value.value * std::pow(10, axis.powerOfTen);
    } else {
      return std::nullopt;
    }
  }
  // Both indexes also address texts, which has two places. A text given here marks the axis as
  // showing point texts, after which UpdateAxisRange leaves its range alone.
  for (chart::ValueIndex which : {chart::kX, chart::kY1}) {
    const CodeRef& expression = which == chart::kX ? definition.textX : definition.textY;
    if (!expression) continue;
    const Evaluated<std::string> text = Eval_Expr_Text(expression);
    if (!text) return std::nullopt;
    point.texts[which] = text.value.substr(0, kLongestText);
    (which == chart::kX ? chart_->XAxisOf(index) : chart_->YAxisOf(index)).showsPointTexts = true;
  }
  return point;
}

void CVentanaControlGraph::AddPoint(size_t index, uint32_t record, RecordPoint point) {
  chart_->AddPoint(index, point.values, record, point.hidden, point.label).texts =
      std::move(point.texts);
}

void CVentanaControlGraph::AddPointFromRecord(size_t index, uint32_t record) {
  if (IsExcluded(index)) return;
  if (auto point = EvaluatePoint(index)) AddPoint(index, record, std::move(*point));
}

// A point whose record has become excluded is updated all the same.
void CVentanaControlGraph::UpdatePointFromRecord(size_t index, uint32_t record) {
  if (IsExcluded(index) && !chart_->Series(index).FindPoint(record)) return;
  std::optional<RecordPoint> point = EvaluatePoint(index);
  // If an expression fails, a point already in the chart stays as it was.
  if (!point) return;

  if (const chart::PointGp* old = chart_->Series(index).FindPoint(record)) {
    // A rewrite that touched nothing plotted ends here, without disturbing the chart. Anything
    // compared here must also be set by AddPoint, or the point would seem changed each time.
    if (old->raw == point->values && old->texts == point->texts && old->label == point->label &&
        old->hidden == point->hidden) {
      return;
    }
    // A changed point is replaced, not altered in place. The pointer old must not be used after
    // this line.
    chart_->RemovePoint(index, record);
  }
  AddPoint(index, record, std::move(*point));
  chart_->UpdatePoint(index, record);
}

// --- Changes of records

void CVentanaControlGraph::OnRecordChanged(const RecordChange& change) {
  if (GetVentana().IsEnding() || GetVentana().IsClosing() || chart_->IsFrozen()) return;
  // An accumulation is told once, for the last record, but running totals before it have changed
  // too: every point of the series is read again.
  const bool isWholesale = change.operation == RecordChangeOp::Emptied ||
                           change.operation == RecordChangeOp::Reopened ||
                           change.operation == RecordChangeOp::Accumulated;
  bool mustReload = false;
  // configured_ is tested in each round because following a record evaluates expressions, which
  // can end the control.
  for (size_t i = 0; i < BoundSeriesCount() && configured_; ++i) {
    const ChartSeriesDef& definition = def_->series[i];
    if (definition.file != change.file || Derived_Code(definition) != 0) continue;
    if (isWholesale) {
      seriesBindings_[i].viewStamp.reset();
      // A series that reads through a group follows the change whichever key it names. One that
      // reads through a key follows only changes told for that key.
      mustReload = true;
    } else if (definition.view >= kGroupBase || definition.view == change.key) {
      FollowRecord(i, change);
    }
  }
  // One redisplay serves all series whose stamps were reset. The others keep their stamps, so
  // LoadPoints does not read them again unless kReloadsAlways is set.
  if (mustReload) Redisplay();
}

void CVentanaControlGraph::FollowRecord(size_t index, const RecordChange& change) {
  if (!chart_->Series(index).visible) return;
  // Handled before the view is consulted, since the point stays and only its number changes:
  // RecordOf must lead to the new one from now on.
  if (change.operation == RecordChangeOp::Renumbered) {
    return chart_->RenumberPoint(index, change.oldNumber, change.newNumber);
  }
  uint32_t record = 0;
  const bool isInView = Get_Current_Record(change.file, def_->series[index].view, &record);
  switch (change.operation) {
    case RecordChangeOp::Added:
    case RecordChangeOp::Rewritten:
      if (isInView) return UpdatePointFromRecord(index, record);
      // An added record outside the view has no point to remove. A rewritten one may have just
      // left the view, so it falls through to the removal.
      if (change.operation == RecordChangeOp::Added) return;
      [[fallthrough]];
    case RecordChangeOp::Deleting: chart_->RemovePoint(index, record); break;
    default: break;
  }
}

// --- Events

// The handler runs with the series' view on the point's record.
int CVentanaControlGraph::OnChartEvent(chart::PointRef point, int code) {
  const std::optional<chart::PointRef> record = chart_->RecordOf(point);
  // A point that comes from no record, or from a series beyond the bound ones, fires nothing and
  // answers 0.
  if (!configured_ || !record || record->series >= BoundSeriesCount()) return 0;

  const ChartSeriesDef& series = def_->series[record->series];
  RecordPosition position;
  if (Failed(Get_Position(series.file, series.view, position))) return kNotPositioned;
  // The record is read only if the view stands elsewhere. The view is not moved back after the
  // handler.
  if (position.number != record->key) {
    position.number = static_cast<uint32_t>(record->key);
    if (Failed(Read_At_Position(series.file, series.view, position))) return kNotPositioned;
  }
  return FireEvent(static_cast<KeyCode>(code));
}

void CVentanaControlGraph::RunCursorEvent(const CodeRef& procedure,
                                          const std::vector<std::string>& texts) {
  // Ignored until Create has finished its first load, and again once Destroy has begun.
  if (configured_) Run_Inline_Code_With_Args(procedure, texts);
}

}  // namespace kiv
