// How the form is opened and comes to the screen. Procedures run all along the way, and each may
// close it.
#include <QFontMetrics>
#include <QMenuBar>
#include <QWindow>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/form_menu.h"
#include "kiv/forms/status_bar.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/forms/window_list.h"
#include "kiv/look/named_font.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/qt_conversions.h"
#include "qz/base/fatal.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

using namespace window_flags;

constexpr auto kClockPeriod = std::chrono::milliseconds(50);
// A form's own far-edge codes are measured against this.
constexpr Size kEmptyFormSize{298, 210};

struct OpeningState {
  bool lastModalAccepted = false;
  bool restoring = false;
};

OpeningState state;

void End_If_Second_Instance(Ventana& form) {
  const auto& isFirst = Form_Hooks().isFirstInstance;
  if (!isFirst || isFirst(form) || !Program_Header().singleInstance) return;
  Set_Finish_Code(FinishCode::FinishingWithoutLoading);
  Exit_Process(0);
}

WindowState Saved_State() {
  const auto& saved = Form_Hooks().savedState;
  return saved ? saved() : WindowState{};
}

}  // namespace

bool Last_Modal_Was_Accepted() { return state.lastModalAccepted; }

void Set_Window_Restore_Mode(bool restoring) { state.restoring = restoring; }

bool Window_Restore_Mode() { return state.restoring; }

void Ventana::SetOpenMode(OpenMode mode) {
  if (created_) {
    state.lastModalAccepted = false;
  } else if (!beingCreated_) {
    openMode_ = mode;
  }
}

void Ventana::SetMode(FormMode mode) {
  mode_ = mode;
  if (created_) ForEachControl([mode](CVentanaControl& control) { control.SetPickMode(mode); });
}

bool Ventana::Display() {
  SetMode(FormMode::Display);
  return Show();
}

bool Ventana::Accept(uint16_t argument) {
  acceptArgument_ = argument;
  return OpenFor(FormMode::Capture, Phase::Capture);
}

bool Ventana::Modify() { return OpenFor(FormMode::Modify, Phase::Update); }

bool Ventana::OpenFor(FormMode mode, Phase phase) {
  SetMode(mode);
  return !RunPhase(phase, PhasePart::Before) && Show();
}

bool Ventana::RunForResult() {
  endResult_ = EndResult::Wanted;
  return Display();
}

bool Ventana::Show() {
  if (Is_Finishing() || !IsAlive()) return true;
  if (created_ || beingCreated_) {
    ExchangeData(Exchange::Load);
    Activate();
    return true;
  }
  if (IsModal()) return ShowModal();
  ShowModeless();
  return true;
}

bool Ventana::ShowModal() {
  if (Main_Window_Handle() == WindowHandle::None) {
    Set_Finish_Code(FinishCode::FinishingWithoutLoading);
    return true;
  }
  const Ventana* previous = Active_Ventana();
  const WindowHandle previousHandle = previous ? previous->Handle() : Main_Window_Handle();
  const TimerNestingScope outsideTimers(0);
  ownedByMain_ = true;
  modalLoopRunning_ = true;
  Enable_Windows_Around(this, false);
  Create(previous ? previous : Main_Ventana());
  if (IsAlive() && modalLoopRunning_) Run_Modal(Handle());

  modalLoopRunning_ = false;
  Enable_Windows_Around(this, true);
  const bool accepted = state.lastModalAccepted = endResult_ == EndResult::Accepted;
  ending_ = true;
  Destroy_Window_Object(windowObject_);
  if (Is_Finishing()) {
    Request_Finish();
  } else if (const auto* form = Ventana_Of(previousHandle); form && !form->IsBlocked()) {
    Set_Active_Window(previousHandle);
  }
  return accepted;
}

void Ventana::ShowModeless() {
  const Ventana* previous = Active_Ventana();
  const WindowHandle previousHandle = previous ? previous->Handle() : WindowHandle::None;
  const Ventana* main = Ventana_Of(Main_Window_Handle());
  isMain_ = main == nullptr;
  if (isMain_) End_If_Second_Instance(*this);
  ownedByMain_ = !isMain_ && !(definition_->container.flags2 & kDesktopOwned);
  Create(ownedByMain_ ? main : nullptr);
  if (!IsAlive()) return;

  if (isMain_) Call_If_Set(Form_Hooks().publishMainWindow, *this);
  if (openMode_ == OpenMode::BehindPrevious && !IsTrayWindow()) Set_Active_Window(previousHandle);
}

void Ventana::Create(const Ventana* owner) {
  hasWindow_ = beingCreated_ = true;
  Window_Hooks().upkeepWanted = true;
  ApplyWindowFlags(owner);
  if (CreateContents() && LoadContents()) {
    SetInitialFocus();
    UpdateDependentButtonsOfForm();
    if (IsFrameless()) AddFramelessShadow();
    UpdateSizeLimits();
    UpdateShadow();
    RunPhase(Phase::OpenFiles, PhasePart::After);
    const bool inTray = resident_ && IsTrayWindow();
    if (IsAlive() && !ending_ && !state.restoring && !inTray) ShowFirstTime();
  }
  beingCreated_ = false;
}

bool Ventana::CreateContents() {
  if (IsAppBar()) zOrder_ = kZOrderTopmost;
  ApplySkinExpression();
  RunPhase(Phase::OpenFiles, PhasePart::Before);
  if (!IsAlive()) return false;

  RefreshIcons();
  MeasureCell();
  ResolveColours();
  ResolveListColours();
  CreateMenuBar();
  resident_ = IsTrayWindow();
  heightResizable_ = !Has_All(definition_->container.flags4, kFixedSize);
  const Point definedPosition = TakeDefinedGeometry();

  const auto stored = state.restoring || IsAppBar() ? std::nullopt : LoadPlacement();
  if (stored) gridAdjust_ = stored->grid;
  if (state.restoring) gridAdjust_ = Saved_State().grid;
  CreateControls();
  if (!IsAlive()) return false;

  TakeInitialGeometry(definedPosition, stored);
  EvaluateStacking();
  if (isMain_) CreateStatusBar();
  if (IsTrayWindow() && IsAlive()) Call_If_Set(Form_Hooks().addTrayIcon, *this);
  return IsAlive();
}

bool Ventana::LoadContents() {
  created_ = true;
  ExchangeData(Exchange::Load);
  return IsAlive() && (!state.restoring || ContinueRestore()) && IsAlive();
}

void Ventana::ApplyWindowFlags(const Ventana* owner) {
  const ObjectContainer& container = definition_->container;
  // Only a dialog stays above its owner and off the task bar.
  Qt::WindowFlags flags = owner ? Qt::Dialog : Qt::Window;
  if (IsTrayWindow() && !owner && !(container.flags2 & kDesktopOwned)) flags = Qt::Tool;
  if (IsFrameless() || IsAppBar() || container.flags2 & kNoCaption) {
    flags |= Qt::FramelessWindowHint;
  } else {
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    // A modal form cannot go out of sight on its own: the window manager would take its owner
    // along, or leave the program waiting for a window that no one sees.
    flags.setFlag(Qt::WindowMinimizeButtonHint, !IsModal());
    flags.setFlag(Qt::WindowCloseButtonHint, !(container.flags6 & kNoCloseCommand));
    flags.setFlag(Qt::WindowMaximizeButtonHint,
                  sizingMode_ == SizingMode::Resizable && !Has_All(container.flags4, kFixedSize));
  }
  setWindowFlags(flags);
  setObjectName(To_QString(definition_->name));
  if (owner) owner_ = owner->Handle();
}

void Ventana::MeasureCell() {
  const ObjectContainer& container = definition_->container;
  const std::string style = container.fontStyle ? Eval_Composite_Text(container.fontStyle, "") : "";
  font_ = Get_Style_Font(container.fontGroup, style);
  setFont(font_->font);

  const QFontMetrics metrics(font_->font);
  const int leading = std::max(metrics.leading(), 0);
  const int edges = (leading <= 1 ? 4 : 2) * kEdgeSize;
  const int widthPercent = container.widthPercent == 0 ? 100 : container.widthPercent;
  cell_ = {font_->letterWidth * widthPercent / 100, leading + edges + metrics.height()};
}

void Ventana::CreateMenuBar() {
  if (menu_ == nullptr || windowObject_.IsMenu()) return;
  menuBar_ = menu_->MakeBar(*this);
  if (menuBar_) menuHeight_ = menuBar_->sizeHint().height();
}

// Gives the form the definition's size, against which its controls are placed.
Point Ventana::TakeDefinedGeometry() {
  auto pixels = [this](Axis axis, int16_t code, int countedFrom = 0) {
    const int value = Code_To_Pixels(axis, static_cast<EncodedCoord>(code) - countedFrom,
                                     axis == Axis::X ? cell_.width : cell_.height);
    const int farEdge = axis == Axis::X ? kEmptyFormSize.width : kEmptyFormSize.height;
    return value < 0 ? farEdge + value : value;
  };
  const ObjectAttr& attr = definition_->attr;
  designSize_ = layoutSize_ = {pixels(Axis::X, attr.width), pixels(Axis::Y, attr.height)};
  maximumSize_ = {pixels(Axis::X, attr.maxWidth), pixels(Axis::Y, attr.maxHeight)};
  const Point position{pixels(Axis::X, attr.column, 1), pixels(Axis::Y, attr.row, 1)};
  move(To_QPoint(position));
  ResizeUsableArea(designSize_);
  return position;
}

void Ventana::CreateControls() {
  // A tab container decides, when it is created, which of the controls after it are shown.
  for (const auto& control : controls_) {
    if (!IsAlive()) return;
    if (control->IsShown()) control->CreateIn(*this);
  }
  dependentButtons_.MakeSingleDefault();
  StretchControls();
}

void Ventana::CreateStatusBar() {
  const Size usable = UsableSize();
  statusBar_ = new Our_CStatusBar(*this);
  statusBar_->setHidden(definition_->container.flags4 & kNoStatusBar);
  statusBar_->LayoutParts();
  laidOutSize_ = {};
  ResizeUsableArea(usable);
  Set_Timer(Handle(), kClockTimer, kClockPeriod);
  Set_Idle_Window(Handle());
}

bool Ventana::ContinueRestore() {
  const WindowState saved = Saved_State();
  RestoreState(saved, false);
  if (resident_ || saved.placement.show == ShowCommand::MinimizedInactive) {
    sizingMode_ = SizingMode::Resizable;
  }
  const auto& restored = Form_Hooks().windowRestored;
  if (!restored || restored(*this)) return true;
  Post_Message(Handle(), WM_CLOSE);
  return false;
}

void Ventana::SetInitialFocus() {
  const MessageTarget* first = Next_Tab_Stop(*this, nullptr);
  const WindowHandle focus = first ? first->Handle() : Handle();
  if (Place_Before_Modal(*this) || IsTrayWindow()) {
    Preset_Focus(focus);
  } else if (!Is_Within(Focus_Window(), Handle())) {
    Set_Focus(focus);
  }
}

void Ventana::ShowFirstTime() {
  const bool active = Active_Window() == Handle() && openMode_ != OpenMode::BehindPrevious;
  ShowWindow(active ? ShowCommand::Show : ShowCommand::ShowInactive);
  UpdateSizeLimits();  // Qt drops a base size that is set before the surface exists
  // The first window may stand alone for as long as the start phases take.
  if (isMain_ && IsAlive()) Paint_Now(*this);
  if (IsBlocked()) Set_Active_Window(Modal_Window());
}

}  // namespace kiv
