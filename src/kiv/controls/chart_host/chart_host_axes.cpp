/*
 * Sets the ranges of the axes, and the lines drawn on them, from expressions in the chart's
 * definition. ApplyRanges goes through the panes and, for each defined axis, sets the lines before
 * the bounds; formats and pane heights follow once the panes have their ranges. UpdateAxisRange
 * also answers the chart itself, through ChartOwner, and reports whether something changed. Lines
 * bound to a label are remembered in boundLines_, so that RefreshBoundConstantLine can evaluate
 * one of them without a full redisplay.
 */
#include <cmath>

#include "kiv/chart/chart_style.h"
#include "kiv/controls/chart_host/chart_host.h"
#include "kiv/forms/ventana.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/chart_flags.h"

namespace kiv {
namespace {

using namespace chart_flags;
using chart::RangeValue;

// A bound this close to a multiple of its step, as a share of the step, is left as it is.
constexpr double kStepTolerance = 0.01;

// A bound, and perhaps its step and its limit. An empty text as the bound stands for `ofData`.
std::vector<double> Read_Range_List(const CodeRef& list, double ofData) {
  std::vector<double> values;
  CodeCursor code(list);
  while (!code.AtEnd() && code.Peek() != kEndOfRange) {
    if (values.empty()) {
      // The bound is tried on a copy of the cursor. Unless it proves to be an empty text, the
      // original cursor has not moved and the same operand is evaluated again below as a number.
      CodeCursor after = code;
      const Evaluated<Value> bound = Eval_Operand_Value(after);
      if (bound && Is_Text_Type(bound.value.desc.type) && bound.value.Text().empty()) {
        values.push_back(ofData);
        code = after;
        continue;
      }
    }
    const Evaluated<double> value = Eval_Operand_Double(code);
    if (!value) {
      Raise_Runtime_Error(value.error);
      // The values read before the failure are still returned, so the list can be shorter than its
      // code, or empty.
      break;
    }
    values.push_back(value.value);
  }
  return values;
}

// Outwards to a multiple of the step, but not beyond the limit.
double Rounded_Bound(chart::ChartModel& model, const chart::ChartAxis& axis, RangeValue which,
                     const std::vector<double>& list) {
  // A bound without a step is used exactly as given, with no conversion.
  if (list.size() == 1) return list[0];
  const bool isMaximum = which == RangeValue::Maximum;
  double value = model.ConvertAxisValue(axis, list[0]);
  const double step = model.ConvertAxisInterval(axis, list[1]);
  // With a step of 10, a maximum of 43 has an excess of 0.3 and becomes 50, and a minimum of 43
  // becomes 40. A value of 40.05 has 0.005 and stays. A minimum of 49.95 has 0.995, close enough
  // to 50 to stay as well, while a maximum of 49.95 goes up to 50. A step of 0 or less means no
  // rounding.
  const double excess = step > 0 ? std::fmod(value, step) / step : 0;
  if (excess > kStepTolerance && (isMaximum || excess < 1 - kStepTolerance)) {
    value = std::floor(value / step) * step + (isMaximum ? step : 0);
  }
  const double bound = Ole_Date_To_Value(axis.valueType, value);
  if (list.size() == 2) return bound;
  // The limit is compared after the bound is converted back to the axis' own values: a maximum
  // rounded to 50 with a limit of 45 gives 45.
  return isMaximum ? std::min(bound, list[2]) : std::max(bound, list[2]);
}

bool Apply_Bound(chart::ChartModel& model, chart::ChartAxis& axis, RangeValue which,
                 const CodeRef& list, const CodeRef& otherList) {
  const double ofData =
      Ole_Date_To_Value(axis.valueType, which == RangeValue::Maximum ? axis.dataMax : axis.dataMin);
  // A side without an expression follows the data if the other side has one. With neither, nothing
  // is set and the axis keeps its range.
  if (!list) return otherList && axis.SetAxisRangeValue(which, ofData);
  const std::vector<double> values = Read_Range_List(list, ofData);
  // The test for an empty list must come first, because Rounded_Bound reads list[0] unchecked.
  return !values.empty() &&
         axis.SetAxisRangeValue(which, Rounded_Bound(model, axis, which, values));
}

}  // namespace

const ChartAxisDef* CVentanaControlGraph::AxisDef(size_t pane, chart::AxisNumber axis) const {
  const std::optional<ChartPaneDef>& definition = def_->panes[pane];
  return definition && definition->axes[axis] ? &*definition->axes[axis] : nullptr;
}

void CVentanaControlGraph::ApplyRanges() {
  for (size_t pane = 0; pane < chart_->GetPaneCount(); ++pane) {
    // A pane without a definition gets 0. The heights are shared out after the loops, when each
    // pane has its percentage.
    chart_->Pane(pane).heightPercent = def_->panes[pane] ? def_->panes[pane]->heightPercent : 0;
    for (chart::AxisNumber number : chart::kAllAxes) {
      const ChartAxisDef* definition = AxisDef(pane, number);
      if (definition == nullptr) continue;
      ApplyAxisLines(pane, number);
      chart::ChartAxis& axis = chart_->GetAxis(pane, number);
      if (const auto mode = Eval_Expr_Short(definition->mode)) axis.minorCount = mode.value;
      axis.labelsLastPoint = definition->flags & kLabelsLastPoint;
      UpdateAxisRange(pane, number);
    }
    chart_->ApplyPaneRanges(pane);
  }
  for (size_t pane = 0; pane < chart_->GetPaneCount(); ++pane) {
    for (chart::AxisNumber axis : chart::kAllAxes) chart_->ApplyAxisFormat(pane, axis);
  }
  chart_->DistributePaneHeights();
}

bool CVentanaControlGraph::UpdateAxisRange(size_t pane, chart::AxisNumber number) {
  const ChartAxisDef* definition = AxisDef(pane, number);
  chart::ChartAxis& axis = chart_->GetAxis(pane, number);
  // EvaluatePoint sets showsPointTexts when the points bring their own texts, and such an axis is
  // left alone here.
  if (definition == nullptr || axis.showsPointTexts) return false;

  bool changed = false;
  for (const auto& [which, expression] :
       {std::pair{RangeValue::MarginPercent, definition->marginPercent},
        {RangeValue::MinimumSpan, definition->minimumSpan}}) {
    const Evaluated<double> value = Eval_Expr_Double(expression);
    if (expression && value) changed |= axis.SetAxisRangeValue(which, value.value);
  }
  // The |= evaluates its right side even when changed is already true, so both bounds are applied.
  // Replacing it with || would skip the second.
  changed |=
      Apply_Bound(*chart_, axis, RangeValue::Maximum, definition->maximum, definition->minimum);
  changed |=
      Apply_Bound(*chart_, axis, RangeValue::Minimum, definition->minimum, definition->maximum);
  return changed;
}

void CVentanaControlGraph::ApplyAxisLines(size_t pane, chart::AxisNumber axis) {
  size_t index = 0;
  for (const ChartAxisLineDef& definition : AxisDef(pane, axis)->lines) {
    const bool isReal = definition.kind != kCrosshairLine;
    if (isReal && index == chart::kMaxLines) continue;
    ChartBoundLine line{nullptr, pane, axis, index, &definition};
    if (isReal) ++index;
    SetAxisLine(line);

    // This runs again at each load, so a definition that is already in boundLines_ is not bound a
    // second time.
    if (definition.label == 0 || !IsAlive() ||
        std::ranges::count(boundLines_, &definition, &ChartBoundLine::definition) != 0) {
      continue;
    }
    // The context is the place the line is about to take, from 1. Entries must therefore keep
    // their order, and the line must be appended right after binding.
    line.binding = Bind_Display({.label = definition.label,
                                 .window = Handle(),
                                 .owner = GetVentana().Handle(),
                                 .context = std::ssize(boundLines_) + 1});
    boundLines_.push_back(std::move(line));
  }
}

void CVentanaControlGraph::SetAxisLine(const ChartBoundLine& place) {
  const ChartAxisLineDef& definition = *place.definition;
  chart::ChartAxis& axis = chart_->GetAxis(place.pane, place.axis);
  const bool wanted = !definition.condition || Eval_Expr_Int(definition.condition) != 0;
  const Evaluated<double> value = wanted ? Eval_Expr_Double(definition.value) : Evaluated<double>{};
  chart::ChartConstantLine line{.number = definition.kind, .shown = wanted && value};
  if (definition.kind == kCrosshairLine) {
    axis.crosshairLabel = line.shown;
  } else {
    // A line whose condition is false or whose value fails still takes its entry, as not shown, so
    // the other lines keep their indexes.
    if (line.shown) {
      line.value = chart_->ConvertAxisValue(axis, value.value);
      line.text = Eval_Expr_Text(definition.text).value;
    }
    line.style = chart::Resolve_Line_Style(definition.style, chart_->ChartPen());
    axis.constantLines.resize(std::max(axis.constantLines.size(), place.index + 1));
    axis.constantLines[place.index] = std::move(line);
  }
  chart_->OnChanged();
}

// Any other context is the chart's own label, or a number that a program made up.
void CVentanaControlGraph::RefreshBoundConstantLine(int64_t context) {
  if (context < 1 || context > std::ssize(boundLines_)) return Redisplay();
  // The copy stays valid if boundLines_ changes while the line's expressions run program code.
  SetAxisLine(ChartBoundLine(boundLines_[context - 1]));
}

}  // namespace kiv
