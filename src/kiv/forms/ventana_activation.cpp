// Which form is in front: activation, showing, stacking and calls for attention.
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "kiv/forms/activation_order.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_flags.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/frames.h"

namespace kiv {
namespace {

using namespace window_flags;

constexpr int kFlashPeriodMillis = 500;

struct ActivationState {
  ActivationOrder order;
  ActivationOrder zOrderGroup;
  WindowHandle lastActive = WindowHandle::None;
};

ActivationState state;

}  // namespace

ActivationOrder& Activation_Order() { return state.order; }

ActivationOrder& Z_Order_Group() { return state.zOrderGroup; }

Ventana* Active_Ventana() { return Find_Window<Ventana>(state.lastActive); }

void Ventana::Activate() {
  if (!hasWindow_) return;
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  Set_Active_Window(IsBlocked() ? Modal_Window() : Handle());
  StopFlashing(true);
}

void Ventana::OnActivate(bool active, WindowHandle other) {
  if (active && ending_) return;
  if (!IsAppBar() && !IsFrameless() && windowState() == Qt::WindowNoState) {
    Call_If_Set(Form_Hooks().showShadow, *this, active);
  }
  if (!active) {
    DispatchKey(kEventFocusOut);
    if (IsFrameless() && IsAlive() && isVisible()) ShowWindow(ShowCommand::MinimizedInactive);
    return;
  }

  state.lastActive = Handle();
  if (flashing_) StopFlashing(true);
  DispatchKey(kEventFocusIn);
  if (!IsAlive()) return;
  KeepGroupAbove();
  // Closing a form returns to the one used before it, even after a visit to the main window.
  const Ventana* left = Find_Window<Ventana>(other);
  if (isMain_ && left && !left->IsModal() && state.order.Lookup(other) != 0) return;
  state.order.AddFirst(Handle());
}

void Ventana::ShowWindow(ShowCommand command) {
  if (!hasWindow_) return;
  bool activates = false;
  switch (command) {
    case ShowCommand::Hide: return hide();
    case ShowCommand::Normal:
    case ShowCommand::Restore: activates = true; [[fallthrough]];
    case ShowCommand::NormalInactive: setWindowState(Qt::WindowNoState); break;
    case ShowCommand::Minimized:
    case ShowCommand::Minimize:
    case ShowCommand::MinimizedInactive: setWindowState(windowState() | Qt::WindowMinimized); break;
    case ShowCommand::Maximized: setWindowState(Qt::WindowMaximized); [[fallthrough]];
    case ShowCommand::Show: activates = true; break;
    case ShowCommand::ShowInactive: break;
    default: return;
  }
  activates &= !IsBlocked();
  if (const MessageTarget* owner = Find_Target(owner_); owner && !isVisible()) {
    create();
    windowHandle()->setTransientParent(owner->Widget().windowHandle());
  }
  setAttribute(Qt::WA_ShowWithoutActivating, !activates);
  if (!isVisible()) Call_If_Set(Form_Hooks().nameTaskBarGroup, *this);
  setVisible(true);
  if (activates) Set_Active_Window(Handle());
  KeepGroupAbove();
}

void Ventana::Minimize() {
  if (StopFlashing(true)) return;
  ShowWindow(resident_ ? ShowCommand::Hide : ShowCommand::Minimize);
}

// The window manager minimises without asking, so a resident form can only hide afterwards. A
// modal form, which has no minimise box of its own, comes back at once, and its owner with it:
// some window managers give a dialog the box anyway and take the owner along.
void Ventana::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !event->spontaneous() || !isMinimized()) return;
  if (Current_Frame() == nullptr) Hide_Message_Tips();
  if (resident_)
    Post_Message(Handle(), VWM_SHOW_WINDOW, static_cast<int64_t>(ShowCommand::Hide));
  else if (IsModal())
    Post_Message(Handle(), VWM_SHOW_WINDOW, static_cast<int64_t>(ShowCommand::Restore));
}

void Ventana::moveEvent(QMoveEvent* event) {
  if (!created_) return;
  if (event->spontaneous() && Current_Frame() == nullptr) Hide_Message_Tips();
  // How far the form may grow depends on where it stands.
  UpdateSizeLimits();
}

void Ventana::EvaluateStacking() {
  const ObjectContainer& container = definition_->container;
  if (container.flags0 & kHasZOrder) SetZOrderValue(Eval_Expr_Int(container.zOrder));
  if (!IsAlive()) return;
  if (!IsAppBar()) {
    if (container.flags0 & kHasZOrder) ApplyZOrder();
    return;
  }
  if (container.flags2 & kHasEdge) {
    appBar_.edge = Eval_Expr_Int(container.edge);
    const int monitor =
        container.flags4 & kHasMonitor ? Eval_Expr_Int(container.monitor) : appBar_.monitor;
    if (monitor != appBar_.monitor)
      appBar_.previousMonitor = std::exchange(appBar_.monitor, monitor);
  }
  ApplyZOrder();
  if (IsAlive()) Call_If_Set(Form_Hooks().applyAppBar, *this);
}

void Ventana::SetZOrderValue(int value) {
  zOrder_ = value;
  if (value != kZOrderAboveProgram || IsAppBar() || !IsAlive()) {
    state.zOrderGroup.Remove(Handle());
  } else if (state.zOrderGroup.Lookup(Handle()) == 0) {
    state.zOrderGroup.Add(Handle());
  }
}

void Ventana::ApplyZOrder() {
  const bool topmost = zOrder_ == kZOrderTopmost;
  Qt::WindowFlags flags = windowFlags();
  if (flags.testFlag(Qt::WindowStaysOnTopHint) != topmost) {
    // QWidget::setWindowFlags would hide the form.
    overrideWindowFlags(flags.setFlag(Qt::WindowStaysOnTopHint, topmost));
    if (windowHandle()) windowHandle()->setFlag(Qt::WindowStaysOnTopHint, topmost);
  }
  if (created_ && !topmost && zOrder_ != kZOrderAboveProgram && !IsAppBar()) lower();
}

void Ventana::KeepGroupAbove() {
  if (zOrder_ == kZOrderAboveProgram && state.zOrderGroup.Lookup(Handle()) != 0) {
    state.zOrderGroup.Add(Handle());
  } else if (zOrder_ == kZOrderOrdinary && !modalLoopRunning_) {
    for (WindowHandle window : state.zOrderGroup.Windows()) {
      if (MessageTarget* above = Find_Target(window)) above->Widget().raise();
    }
  }
}

void Ventana::StartFlashing(int count) {
  if (!hasWindow_ || windowHandle() == nullptr) return;
  flashing_ = true;
  windowHandle()->alert(std::clamp(count, 0, 1000) * kFlashPeriodMillis);
}

bool Ventana::StopFlashing(bool spareTips) {
  if (!spareTips || Current_Frame() == nullptr) Hide_Message_Tips();
  if (!std::exchange(flashing_, false)) return false;
  Send_Message(Handle(), VWM_FLASH_EVENT, Handle_Number(Handle()));
  return true;
}

}  // namespace kiv
