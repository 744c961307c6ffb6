/*
 * Builds a chart inside a form from its definition and loads it again on request. Create makes the
 * window, opens the files of the series and runs the first load, Redisplay repeats that load, and
 * Destroy gives back what Create acquired. Both loads pass through Configure, which takes the
 * settings in a fixed order. The flags configured_ and configuring_ turn callers away before the
 * setup is complete and while a load is running. Evaluating an expression can run program code
 * that ends the control, so IsAlive is asked again after such steps.
 */
#include "kiv/controls/chart_host/chart_host.h"

#include "db/file_layer.h"
#include "kiv/chart/value_text.h"
#include "kiv/controls/chart_host/install.h"
#include "kiv/forms/control_factory.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "qz/base/start_configuration.h"
#include "qz/base/trace_position.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/program/chart_flags.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

using namespace chart_flags;

constexpr size_t kLongestName = 79;
constexpr size_t kLongestAxisText = 259;  // of a title or a format

// None when the expression is absent or fails, which leaves the setting as it is.
std::optional<std::string> Given_Text(const CodeRef& expression) {
  if (!expression) return std::nullopt;
  Evaluated<std::string> text = Eval_Expr_Text(expression);
  return text ? std::optional(std::move(text.value)) : std::nullopt;
}

// What the definition leaves out, or what fails to evaluate, keeps the value the axis already has.
// Texts beyond kLongestAxisText are cut without an error.
void Apply_Axis_Definition(const ChartAxisDef& definition, chart::ChartAxis& axis) {
  // The flags hold the type as a number from 1, while ChartValueType has one bit for each type:
  // number 1 gives 1, 2 gives 2 and 3 gives 4. With 0, or a number above kLastValueType, the axis
  // keeps its type, and if that is None, ApplySeries infers one from the plotted expressions.
  const int type = (definition.flags & kValueTypeMask) >> kValueTypeShift;
  if (type >= 1 && type <= kLastValueType) axis.valueType = chart::ChartValueType{1 << (type - 1)};
  if (definition.flags & kReversed) axis.reversed = true;
  if (auto title = Given_Text(definition.title)) axis.title = title->substr(0, kLongestAxisText);
  if (const auto power = Eval_Expr_Double(definition.powerOfTen)) axis.powerOfTen = power.value;
  if (auto format = Given_Text(definition.numberFormat)) {
    axis.SetAxisFormat(format->substr(0, kLongestAxisText), chart::Usual_Separators());
  }
}

}  // namespace

CVentanaControlGraph::CVentanaControlGraph(ControlSite site)
    : CVentanaControl(std::move(site)), def_(GetDefinition().chart) {}

void CVentanaControlGraph::Create() {
  chart_ = MakeWindow<CQChart>(Id(), static_cast<ChartOwner&>(*this));
  Place(DefinedBounds());
  GetVentana().ExtendLayout(Bounds());
  // Measured once, from the designed place, and kept for Layout: with a usable width of 800 and a
  // right edge at 500, the margin is 300. A chart that reaches past the form's edge gets 0.
  if (!rightMargin_) rightMargin_ = std::max(GetVentana().UsableSize().width - Bounds().right, 0);
  if (!bottomMargin_) {
    bottomMargin_ =
        std::max(GetVentana().GetDesignHeight() - GetContainerTop() - Bounds().bottom, 0);
  }

  LoadChartAppearance();
  if (!IsAlive()) return;
  for (const ChartSeriesDef& series : def_->series) {
    // A binding is added even when the file does not open, because seriesBindings_ and
    // def_->series share their indexes.
    const bool opened =
        series.file != 0 && !Failed(Open_View_Or_Group(series.file, series.view).error);
    seriesBindings_.push_back({.opened = opened});
  }
  // Must come before Configure, since BoundSeriesCount stops at the number of series the chart
  // has.
  chart_->SetSeriesCount(def_->seriesCount);
  Configure();
  ApplyHiddenState();
  if (!IsAlive()) return;

  // Set after the first load, so a redisplay or layout requested by program code during that load
  // returns at once. The listener for record changes is attached after it for the same reason.
  configured_ = true;
  if (GetDefinition().container.flags2 & window_flags::kLive) Add_Live_Control(*this);
  listening_ = Listen_To_Record_Changes(
      ListenerRank::Charts, [this](const RecordChange& change) { OnRecordChanged(change); });
  BindData(GetDefinition().attr.label);
}

// Clearing configured_ first makes late calls from the chart return early. Each opened flag is
// cleared before its file is closed, so a repeated call does not close a file twice, and a file
// that did not open is passed over.
void CVentanaControlGraph::Destroy() {
  configured_ = false;
  listening_.reset();
  for (const ChartBoundLine& line : boundLines_) Unbind_Display(line.binding);
  for (size_t i = 0; i < seriesBindings_.size(); ++i) {
    if (!std::exchange(seriesBindings_[i].opened, false)) continue;
    Close_View_Or_Group(def_->series[i].file, def_->series[i].view, Deactivation::KeepPlace);
  }
  CVentanaControl::Destroy();
}

void CVentanaControlGraph::Redisplay(int) {
  // ApplyHiddenState stands last because it evaluates the hide condition, which the cheaper tests
  // can spare. A hidden chart is not loaded.
  if (!configured_ || configuring_ || !IsShown() || ApplyHiddenState()) return;
  if (LoadChartAppearance()) chart_->SetSeriesCount(def_->seriesCount);
  Configure();
}

// The definition's expressions can ask for a redisplay, which would start over inside a load.
void CVentanaControlGraph::Configure() {
  configuring_ = true;
  chart_->EnableZoomButtons(GetDefinition().container.flags6 & kHasZoomButtons);
  chart_->ApplyStyle(def_->flags & kHasChartStyle ? def_->style : CodeRef());
  // The axes come before the series because points are scaled by the axis' power of ten and depend
  // on its type. The ranges come after the series because a bound can be taken from the data.
  ApplyTitlesAndAxes();
  ApplySeries();
  ApplyRanges();
  chart_->ApplyTitles();
  configuring_ = false;
}

// True when there is nothing to load: the chart is hidden, or evaluating the condition ended the
// control. The control's own condition takes precedence over following the previous sibling, and
// with neither of them hidden_ stays as it was.
bool CVentanaControlGraph::ApplyHiddenState() {
  const ObjectDef& item = GetDefinition();
  if (item.attr.conditionFlags & ObjectAttr::kHasHideCondition) {
    hidden_ = Eval_Expr_Int(item.attr.hideCondition) != 0;
  } else if (item.container.flags4 & kHiddenWithPrevious) {
    hidden_ = IsPrevSiblingHidden();
  }
  if (IsAlive()) chart_->setVisible(!hidden_);
  return hidden_ || !IsAlive();
}

// True when the chart took a new appearance.
bool CVentanaControlGraph::LoadChartAppearance() {
  const Evaluated<std::string> specification = Eval_Expr_Text(def_->appearanceFile);
  if (!specification) {
    Raise_Runtime_Error(specification.error);
    return false;
  }
  chart_->SetBaseDirectory(System_Path_File("charts"));
  const chart::AppearanceLoad outcome = chart_->LoadAppearance(specification.value);
  if (outcome == chart::AppearanceLoad::Failed) {
    // Error texts keep the name, and do not copy it.
    static std::string missing;
    missing = specification.value;
    Set_Error_Item_Name(missing.c_str());
    Raise_Runtime_Error(RuntimeError::ChartAppearanceNotFound);
  }
  return outcome == chart::AppearanceLoad::Applied;
}

void CVentanaControlGraph::ApplyTitlesAndAxes() {
  chart_->ClearTitles();
  bool hasTitle = false;
  for (const ObjectPtr& child : Child_Defs(GetDefinition())) {
    if (child->objectClass != ObjectClass::Container || child->kind != ObjectKind::Title) continue;
    if (const auto title = Given_Text(child->attr.title)) {
      chart_->AddTitle(*title);
      hasTitle = true;
    }
  }
  // The control's own title serves when no title child gave a text. If that is missing too, an
  // empty one is added, so the list has an entry.
  if (!hasTitle) chart_->AddTitle(Given_Text(GetDefinition().attr.title).value_or(""));

  for (size_t i = 0; i < BoundSeriesCount(); ++i) {
    if (const auto name = Given_Text(def_->series[i].name)) {
      chart_->Series(i).name = name->substr(0, kLongestName);
    }
  }
  for (size_t pane = 0; pane < chart::kMaxPanes; ++pane) {
    for (chart::AxisNumber axis : chart::kAllAxes) {
      if (const ChartAxisDef* definition = AxisDef(pane, axis)) {
        Apply_Axis_Definition(*definition, chart_->GetAxis(pane, axis));
      }
    }
  }
}

Rect CVentanaControlGraph::DefinedBounds() {
  // A width or height that cannot be computed counts as 0, and the frame is added on top: 200 with
  // a frame extent of 4 gives 204.
  const Point origin = ComputeOrigin();
  const Size extent = Ventana::GetFrameExtent();
  return Rect::At(origin, {ComputeWidth().value_or(0) + extent.width,
                           ComputeHeight().value_or(0) + extent.height});
}

// It keeps its distance from the form's right and bottom edges, unless its size is a percentage.
void CVentanaControlGraph::Layout() {
  if (!configured_ || GetDefinition().container.flags0 & window_flags::kChartKeepsSize ||
      !GetVentana().IsHeightResizable()) {
    return;
  }
  // Called for its effect on origin_, which is read below.
  if (relativeFlags_ & (kColumnRelative | kRowRelative)) ComputeOrigin();
  const Size form = GetVentana().UsableSize();
  // The margins hold values here, since configured_ is set after Create has filled them in. With a
  // form 800 wide, an origin at 20 and a margin of 30, the chart is 750 wide.
  Size size{form.width - origin_.x - *rightMargin_,
            form.height - GetContainerTop() - origin_.y - *bottomMargin_};
  if (relativeFlags_ & kWidthRelative) size.width = ComputeWidth().value_or(size.width);
  if (relativeFlags_ & kHeightRelative) size.height = ComputeHeight().value_or(size.height);
  Place(Rect::At(origin_, size));
}

void Install_Charts() { Register_Control<CVentanaControlGraph>(ControlKind::Chart); }

}  // namespace kiv
