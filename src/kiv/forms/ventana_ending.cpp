// Accepting, cancelling and closing the form, and the life of a form that is only a pop-up menu.
#include <QCloseEvent>

#include "kiv/forms/activation_order.h"
#include "kiv/forms/control_kinds.h"
#include "kiv/forms/form_hooks.h"
#include "kiv/forms/form_menu.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/language.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/run_context.h"
#include "qz/program/menu_def.h"

namespace kiv {
namespace {

constexpr LocalText kRecordGone{"El registro seleccionado ya no existe",
                                "The previously selected record does not exist",
                                "O registro selecionado já não existe"};

int64_t Tell_Anchor(WindowHandle anchor, AnchorMenuStep step, bool labelled = false) {
  return Send_Message(anchor, VWM_ANCHOR_MENU, static_cast<int64_t>(step), labelled);
}

}  // namespace

bool Ventana::UpdateData(Exchange direction) {
  if (!created_ || std::exchange(exchanging_, true)) return true;
  const bool refused = FindControl(
      [direction](CVentanaControl& control) { return !control.DataExchange(direction); });
  exchanging_ = false;
  return !refused;
}

bool Ventana::ExchangeData(Exchange direction) {
  if (!created_) return true;
  if (direction == Exchange::Load) {
    RunPhase(Phase::Display, PhasePart::Before);
    const bool loaded = UpdateData(direction);
    RunPhase(Phase::Display, PhasePart::After);
    return loaded;
  }
  // The fields' procedures see a save as if OK had been pressed.
  const KeyCode pressed = lastKey_;
  SetLastKey(kEventOk);
  const bool saved = UpdateData(direction);
  SetLastKey(pressed);
  return saved;
}

void Ventana::NotifyAccept(bool done) {
  if (!acceptCallback_) return;
  if (!done && mode_ != FormMode::Display) {
    if (RunPhase(mode_ == FormMode::Capture ? Phase::Capture : Phase::Update, PhasePart::After))
      return;
  }
  const EntryCallback callback = acceptCallback_;
  Call_If_Set(callback, *definition_, done);
  if (done) {
    acceptCallback_ = nullptr;
    acceptArgument_ = 0;
  }
}

bool Ventana::SetEndAccepted() {
  if (endResult_ == EndResult::None) return false;
  endResult_ = EndResult::Accepted;
  return true;
}

// Nothing can be vetoed once the program is finishing.
bool Ventana::IsVetoed(KeyCode event) {
  const int answer = Dispatch_Object_Event(Handle(), *definition_, event,
                                           IsModal() ? GlobalKeys::IfAsked : GlobalKeys::Always);
  return !IsAlive() || (answer == kKeyTaken && !Is_Finishing());
}

void Ventana::OnOK() {
  if (dependentButtons_.AreDisabled() || lastKey_ == 0 || ending_) return;
  const bool wasSuspended = dependentButtons_.Suspend(true);
  const bool saved = ExchangeData(Exchange::Save);
  dependentButtons_.Suspend(wasSuspended);
  if (!saved || !IsAlive() || IsVetoed(kEventOk) || Is_Finishing()) return;

  if (mode_ == FormMode::Capture) {
    if (RunPhase(Phase::Capture, PhasePart::After)) return;
    if (sizingMode_ != SizingMode::Resizable && acceptCallback_) {
      // The record is stored, and the form stays for the next one.
      const EntryCallback callback = acceptCallback_;
      callback(*definition_, false);
      ExchangeData(Exchange::Load);
      return;
    }
  }
  if (mode_ == FormMode::Modify && RunPhase(Phase::Update, PhasePart::After)) return;
  if (endResult_ == EndResult::None) endResult_ = EndResult::Accepted;
  End();
}

void Ventana::OnCancel() {
  if (closeLocked_ || !IsAlive()) return;
  if (resident_ && !Is_Finishing()) return ShowWindow(ShowCommand::Hide);
  if (IsVetoed(kEventCancel) || (!ending_ && IsVetoed(kEventClose))) return;
  if (sizingMode_ != SizingMode::Resizable) mode_ = FormMode::Display;
  End();
}

void Ventana::closeEvent(QCloseEvent* event) {
  event->ignore();
  Post_Message(Handle(), WM_CLOSE);
}

void Ventana::OnClose() {
  if (closeLocked_ || !hasWindow_ || ending_) return;
  closing_ = true;
  Z_Order_Group().Remove(Handle());
  StopFlashing();
  if (resident_ && !Is_Finishing()) {
    ShowWindow(ShowCommand::Hide);
    return StayOpen();
  }
  if (!LeaveTabPages() || IsVetoed(kEventClose)) return StayOpen();

  ending_ = true;
  OnCancel();
  // A veto of the cancel event holds a modal form, but no other.
  if (modalLoopRunning_ || (!IsModal() && Window_Restore_Mode())) return StayOpen();
  if (!IsModal()) End();
}

bool Ventana::LeaveTabPages() {
  if (Is_Finishing()) return true;
  auto leaves = [](TabContainer* tabs) { return !tabs->IsAlive() || tabs->SetPageActive(false); };
  return std::ranges::all_of(tabContainers_, leaves) && IsAlive();
}

void Ventana::StayOpen() {
  if (!IsAlive()) return;
  closing_ = ending_ = false;
  if (zOrder_ == kZOrderAboveProgram) Z_Order_Group().Add(Handle());
  for (TabContainer* tabs : tabContainers_) {
    if (tabs->IsAlive()) tabs->SetPageActive(true);
  }
}

void Ventana::End() {
  ending_ = true;
  if (!IsModal()) return Destroy_Window_Object(windowObject_);
  // The rest is done where its loop was started.
  modalLoopRunning_ = false;
  End_Modal(Handle());
  Enable_Windows_Around(this, true);
}

void Ventana::DestroyWindow() {
  if (!IsAlive()) return;
  const bool wasActive = Active_Window() == Handle();
  ending_ = true;
  if (created_) SavePlacement();
  if (IsAppBar()) Call_If_Set(Form_Hooks().removeAppBar, *this);
  RemoveTrayIcon();
  if (std::exchange(modalLoopRunning_, false)) Enable_Windows_Around(this, true);
  created_ = hasWindow_ = false;
  Activation_Order().Remove(Handle());
  Z_Order_Group().Remove(Handle());
  Kill_Window(*this);

  for (const auto& control : controls_) {
    Remove_Live_Control(*control);
    Unregister_Ticker(*control);
    if (control->IsCreated()) control->Destroy();
  }
  Unbind_Displays_Of(Handle());
  if (isMain_) DestroyOwnedWindows();

  const Ventana* next = Ventana_Of(Activation_Order().First());
  if (wasActive && !IsModal() && next && next->isVisible() && !Is_Finishing()) {
    Set_Active_Window(next->IsBlocked() ? Modal_Window() : next->Handle());
  }
}

void Ventana::DestroyOwnedWindows() {
  for (const WindowObjectPtr& window : Window_List()) {
    if (window->Form() && window->Form()->ownedByMain_) Destroy_Window_Object(*window);
  }
}

void Ventana::RemoveTrayIcon() {
  if (!IsTrayWindow() || !std::exchange(resident_, false)) return;
  Call_If_Set(Form_Hooks().removeTrayIcon, *this);
}

void Ventana::PressDefaultButton() {
  const MessageTarget* button = Find_Target(defaultButton_);
  if (button == nullptr) return OnOK();
  if (dependentButtons_.AreDisabled() || !button->Widget().isEnabled()) return;
  Post_Message(defaultButton_, VWM_CONTROL_COMMAND);
}

void Ventana::PopupMenuAtAnchor(Point at, int32_t anchorLabel) {
  if (popupRunning_) return;
  if (menu_ == nullptr) return Destroy_Window_Object(windowObject_);
  popupRunning_ = true;

  // The menu shows over the program's form, even while another program is in front.
  if (Ventana* front = Active_Ventana() ? Active_Ventana() : Main_Ventana()) {
    if (Active_Window() != front->Handle()) Set_Active_Window(front->Handle());
    if (!IsAlive()) return;
    if (front->IsAlive()) front->raise();
  }

  // A record block remembers its record, which may be gone by the time an item is chosen.
  const DisplayBindingPtr labelled = Find_Display_Binding(anchorLabel);
  WindowHandle anchor = labelled ? labelled->window : Focus_Window();
  if (!Is_Within(anchor, Current_Event().window) ||
      Tell_Anchor(anchor, AnchorMenuStep::Before, labelled != nullptr) == 0) {
    anchor = WindowHandle::None;
  }
  std::optional<uint16_t> command;
  {
    const TimerNestingScope outsideTimers(0);
    command = menu_->Track(at, definition_->menu->popupFlags);
  }
  Tell_Anchor(anchor, AnchorMenuStep::After);
  if (command && !Is_Finishing()) RunPopupCommand(*command, anchor);
  popupRunning_ = false;
  Destroy_Window_Object(windowObject_);
}

void Ventana::RunPopupCommand(uint16_t command, WindowHandle askedAnchor) {
  if (askedAnchor != WindowHandle::None &&
      Tell_Anchor(askedAnchor, AnchorMenuStep::MayRunCommand) == 0) {
    const ControlCode answer = Run_Menu_Command(*definition_, command);
    if (answer == ControlCode::None) return;
    if (answer != ControlCode::Retry) return Show_Tip_Text(Localized(kRecordGone));
  }
  windowObject_.RunMenuItem(command);
}

}  // namespace kiv
