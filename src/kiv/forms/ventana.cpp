#include "kiv/forms/ventana.h"

#include "kiv/forms/control_kinds.h"
#include "kiv/forms/form_menu.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/window_flags.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/qt_conversions.h"

namespace kiv {
namespace {

constexpr int kRowRadix = 60;

template <typename Action>
void For_Each_In_Range(Ventana& form, int first, int last, Action action) {
  for (const auto& control : form.Controls()) {
    if (!form.IsAlive()) return;
    if (control->Id() >= first && (last < 0 || control->Id() <= last)) action(*control);
  }
}

template <typename Question>
std::optional<std::string> Join_Answers(Ventana& form, Question ask) {
  std::optional<std::string> joined;
  form.ForEachControl([&](CVentanaControl& control) {
    if (const auto answer = ask(control)) joined = joined.value_or("") + *answer;
  });
  return joined;
}

}  // namespace

Ventana::Ventana(WindowObject& windowObject, ObjectPtr definition)
    : MessageTarget(this),
      windowObject_(windowObject),
      definition_(std::move(definition)),
      font_(Get_Style_Font({}, {})) {}

// The widgets go before the controls to which they refer.
Ventana::~Ventana() {
  toolTip_.reset();
  customToolTip_.reset();
  menu_.reset();
  while (QWidget* child = findChild<QWidget*>({}, Qt::FindDirectChildrenOnly)) delete child;
}

bool Ventana::IsAppBar() const { return definition_->container.flags0 & window_flags::kAppBar; }

bool Ventana::IsFrameless() const { return definition_->attr.lookFlags & window_flags::kFrameless; }

bool Ventana::IsTrayWindow() const { return definition_->container.flags2 & window_flags::kTray; }

void Ventana::SetTitle(std::string title) {
  title_ = std::move(title);
  // Qt would take a single "[*]" for its mark of a modified document.
  setWindowTitle(To_QString(title_).replace("[*]", "[*][*]"));
}

void Ventana::SetMenuObject(std::unique_ptr<FormMenu> menu) { menu_ = std::move(menu); }

bool Ventana::RunPhase(Phase phase, PhasePart part) {
  return IsAlive() && Run_Phase_Procedures(*definition_, phase, part);
}

CVentanaControl& Ventana::AddControl(std::unique_ptr<CVentanaControl> control) {
  if (auto* tabs = dynamic_cast<TabContainer*>(control.get())) tabContainers_.push_back(tabs);
  if (dynamic_cast<Ticker*>(control.get())) hasTickers_ = true;
  return *controls_.emplace_back(std::move(control));
}

const CVentanaControl* Ventana::PreviousShownControl(const CVentanaControl& control) const {
  auto position = std::ranges::lower_bound(controls_, control.Id(), {}, &CVentanaControl::Id);
  while (position != controls_.begin()) {
    const CVentanaControl& previous = **--position;
    if (previous.IsShown() && !previous.IsHidden()) return &previous;
  }
  return nullptr;
}

void Ventana::AssignControlRange(int first, int last, bool shown, MessageTarget* container,
                                 int contentTop) {
  For_Each_In_Range(*this, first, last, [&](CVentanaControl& control) {
    control.SetShown(shown);
    control.SetContainer(container, contentTop);
  });
}

void Ventana::ShowControlRange(int first, int last, bool show) {
  For_Each_In_Range(*this, first, last, [&](CVentanaControl& control) {
    if (control.IsShown() == show) return;
    control.SetShown(show);
    if (show) {
      control.RealizeIn(*this);
    } else if (control.IsCreated()) {
      control.Hide();
    }
  });
}

void Ventana::RedisplayControls(int first, int last) {
  For_Each_In_Range(*this, first, last, [](CVentanaControl& control) {
    if (control.IsCreated()) control.Redisplay();
  });
}

void Ventana::UnloadControls() {
  RefreshIcons();
  for (const auto& control : controls_) {
    if (control->IsAlive()) control->Unload();
  }
}

bool Ventana::RouteCommand(int id, int notification) {
  return FindControl([&](CVentanaControl& control) { return control.OnCommand(id, notification); });
}

int Ventana::RowsAsNumber(int rows) {
  int64_t number = 0;
  ForEachControl([&](CVentanaControl& control) {
    const int row = control.CurrentRow(rows < 0 ? -1 : rows % kRowRadix);
    if (row < 0) return;
    number = static_cast<int32_t>(number * kRowRadix + row);
    if (rows > 0) rows /= kRowRadix;
  });
  return static_cast<int>(number);
}

std::optional<std::string> Ventana::QueryRows() {
  return Join_Answers(*this, [](CVentanaControl& control) { return control.QueryRow(); });
}

std::optional<std::string> Ventana::CollectRowKeys(std::string_view given) {
  return Join_Answers(*this, [&](CVentanaControl& control) { return control.GetRowKey(given); });
}

void Ventana::UpdateDependentButtons(const CVentanaControl& field) {
  if (created_) dependentButtons_.Update(*this, field);
}

void Ventana::UpdateDependentButtonsOfForm() {
  if (!dependentButtons_.Any()) return;
  const CVentanaControl* field = FindControl(
      [](const CVentanaControl& control) { return control.IsEditable() && control.HasFocus(); });
  if (field == nullptr) field = FindControl(std::mem_fn(&CVentanaControl::IsEditable));
  if (field) UpdateDependentButtons(*field);
}

Ventana* Ventana_Of(WindowHandle window) {
  MessageTarget* target = Find_Target(window);
  return target ? dynamic_cast<Ventana*>(&target->TopLevelTarget()) : nullptr;
}

}  // namespace kiv
