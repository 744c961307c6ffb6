// The form's numbered messages, and its redisplay.
#include <QMenuBar>

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/form_menu.h"
#include "kiv/forms/live_controls.h"
#include "kiv/forms/status_bar.h"
#include "kiv/forms/timed_work.h"
#include "kiv/forms/tool_tips.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/focus.h"
#include "kiv/toolkit/look.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/errors.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/program/object_registry.h"

namespace kiv {
namespace {

// Questions of VWM_QUERY_METRIC.
constexpr int kMetricWidth = 11;
constexpr int kMetricGridColumns = 18;

// Answers of VWM_MODAL_STATE and VWM_CLOSE_REQUEST.
constexpr int kInModalLoop = 2;
constexpr int kNotInModalLoop = 4;
constexpr int kClosedByHandler = 1;
constexpr int kClosedByFinish = 2;

std::deque<WindowHandle> labelsToRefresh;

void Refresh_Next_Label(const Message& request) {
  if (labelsToRefresh.empty()) return;
  const WindowHandle label = labelsToRefresh.front();
  labelsToRefresh.pop_front();
  Trace(LogDetailFlags::Details, "REFRESCO ETIQUETA, hWnd {}", Handle_Number(label));
  Post_Message(label, VWM_REFRESH_LABEL, request.wParam, request.lParam);
}

int64_t Answer_Close_Request() {
  const auto& handle = Form_Hooks().handleCloseRequest;
  if (handle && handle()) return kClosedByHandler;
  Request_Finish();
  return kClosedByFinish;
}

// The window object may have gone while the message waited.
bool Run_Posted_Operation(Message& message) {
  const auto* target = message.Payload<std::weak_ptr<WindowObject>>();
  const WindowObjectPtr window = target ? target->lock() : nullptr;
  if (window == nullptr) return false;
  const std::vector<WindowObjectPtr> open = Window_List();
  if (std::ranges::find(open, window) == open.end()) return false;
  window->RunOperation(static_cast<WindowOperation>(message.lParam));
  return true;
}

void Report_Failure(RuntimeError error, Message& message) {
  if (const auto* name = message.Payload<std::string>()) Report_Error_Fmt(error, *name);
}

// The messages that go to the main window only because somebody has to receive them.
std::optional<int64_t> Handle_For_Program(Message& message) {
  switch (message.number) {
    case VWM_CLOSE_REQUEST: return Answer_Close_Request();
    case VWM_OBJECT_OP: return Run_Posted_Operation(message);
    case VWM_END_WAIT_CURSOR: End_Wait_Cursor(); return 1;
    case VWM_LABEL_REFRESH_QUEUED: Refresh_Next_Label(message); return 1;
    case VWM_RELEASE_MODULES: Release_Marked_Objects(); return 1;
    case VWM_PRINTER_ERROR: Report_Failure(RuntimeError::PrinterFailed, message); return 0;
    case VWM_WRITER_ERROR: Report_Failure(RuntimeError::OutputWriteFailed, message); return 0;
    default: return std::nullopt;
  }
}

// A share in the item's ownership, so that it outlasts its wait in a queue.
ObjectPtr Find_Descendant(const ObjectPtr& object, const ObjectDef& item, int depth = 0) {
  if (object.get() == &item) return object;
  if (depth == kMaxObjectDepth) return nullptr;
  for (const ObjectPtr& child : Child_Defs(*object)) {
    if (ObjectPtr found = Find_Descendant(child, item, depth + 1)) return found;
  }
  return nullptr;
}

bool Has_Posted_Close(const WindowObjectPtr& window) {
  return window->Form() && Is_Message_Queued(window->Form()->Handle(), WM_CLOSE);
}

// A redisplay that a timer put off still counts as timed, which spares the field being typed into.
int Nesting_Of_Redisplay(const Message& message) {
  const bool askedByTimer = message.wParam != 0;
  return std::max(Timer_Nesting(), askedByTimer ? 1 : 0);
}

}  // namespace

bool Queue_Label_Refresh(WindowHandle label, int64_t wParam, int64_t lParam) {
  const WindowHandle main = Main_Window_Handle();
  if (main == WindowHandle::None) return false;
  if (std::ranges::find(labelsToRefresh, label) != labelsToRefresh.end()) return false;
  labelsToRefresh.push_back(label);
  Post_Message(main, VWM_LABEL_REFRESH_QUEUED, wParam, lParam);
  return true;
}

std::optional<int64_t> Ventana::OnMessage(Message& message) {
  const int64_t wParam = message.wParam;
  switch (message.number) {
    case WM_CLOSE: OnClose(); return 0;
    case WM_COMMAND: return OnCommand(message);
    case WM_SYSCOMMAND: OnSystemCommand(static_cast<SystemCommand>(wParam)); return 0;
    case VWM_FOCUS_CONTROL: return FocusControl(Handle_From(wParam));
    case VWM_PRESS_BUTTON: PressDefaultButton(); return 1;
    case VWM_SHOW_WINDOW_NOW: ShowWindowNow(); return 1;
    case VWM_SHOW_WINDOW: ShowWindow(static_cast<ShowCommand>(wParam)); return 1;
    case VWM_BRING_FORWARD: raise(); return 1;
    case VWM_KICK_TIMER: Post_Timer_Tick(Handle(), 0); return 1;
    case VWM_MODAL_STATE: return ModalState(wParam != 0);
    case VWM_CONTAINER_NUMBER: return NextSequence();
    case VWM_STOP_FLASH: return flashing_ && StopFlashing(true);
    case VWM_SYNTHETIC_INPUT: syntheticInput_ = wParam != 0; return 1;
    case VWM_REDISPLAY_CONTROL: {
      const TimerNestingScope timed(Nesting_Of_Redisplay(message));
      RedisplayQueuedObject();
      return 1;
    }
    case VWM_REDISPLAY: {
      const TimerNestingScope timed(Nesting_Of_Redisplay(message));
      Trace(LogDetailFlags::Windows, "REDISPLAY title={} name={}", title_, definition_->name);
      Redisplay();
      return 1;
    }
    case VWM_RELEASE_CAPTURE:
      if (QWidget* grabber = mouseGrabber()) grabber->releaseMouse();
      return 1;
    case VWM_TRAY_NOTIFY:
      Call_If_Set(Form_Hooks().trayNotify, *this, static_cast<uint32_t>(message.lParam));
      return 0;
    case VWM_ALERT_IF_MINIMIZED:
      if (isMinimized()) StartFlashing(Low_Word(wParam));
      return isMinimized();
    case VWM_FLASH_EVENT:
      Dispatch_Object_Event(Handle_From(wParam), *definition_, kEventFlashStopped);
      return 1;
    case VWM_FREE_SPACE:
      return FreeSpace(static_cast<int16_t>(wParam),
                       message.lParam == 1 ? Side::Left : Side::Right);
    case VWM_QUERY_METRIC:
      if (wParam == kMetricWidth) return WindowRect().Width();
      return wParam == kMetricGridColumns ? gridAdjust_.columnCount : 0;
    case VWM_GET_COLOR_TABLE: {
      const ColourTable** table = message.Payload<const ColourTable*>();
      if (table) *table = &colours_.table;
      return table != nullptr;
    }
    case WM_SETMESSAGESTRING: {
      if (!statusBar_) return 0;
      const auto* text = message.Payload<std::string>();
      statusBar_->SetMessage(wParam == kIdleMessage || !text ? std::string_view() : *text);
      return 1;
    }
    case VWM_SHOW_CUSTOM_TIP: {
      const auto* request = message.Payload<CustomTipRequest>();
      if (request && GetCustomToolTip()) customToolTip_->AddRectTool(*request);
      return request != nullptr;
    }
    default: return Handle_For_Program(message);
  }
}

void Ventana::OnTimer(int id) {
  if (id == kResizeSettledTimer) {
    SettleSize();
  } else {
    Run_Timed_Work(Handle(), id == kClockTimer);
  }
}

int64_t Ventana::OnCommand(const Message& message) {
  const uint16_t id = Low_Word(message.wParam);
  const uint16_t notification = High_Word(message.wParam);
  const WindowHandle control = Handle_From(message.lParam);
  if (control != WindowHandle::None && notification == 0) {
    if (!Is_Within(Focus_Window(), control)) Set_Focus(control);
    if (const WindowHandle main = Main_Window_Handle(); main != WindowHandle::None) {
      Begin_Wait_Cursor();
      Post_Message(main, VWM_END_WAIT_CURSOR);
    }
    Send_Message(control, VWM_CONTROL_COMMAND);
    return 1;
  }
  if (control != WindowHandle::None) return RouteCommand(id, notification);
  if (id >= kFirstMenuCommand && menu_) windowObject_.RunMenuItem(id);
  if (id == kCommandOk) OnOK();
  if (id == kCommandCancel) OnCancel();
  return 0;
}

void Ventana::OnSystemCommand(SystemCommand command) {
  switch (command) {
    case SystemCommand::Minimize: return Minimize();
    case SystemCommand::Maximize: return ShowWindow(ShowCommand::Maximized);
    case SystemCommand::Restore: return ShowWindow(ShowCommand::Restore);
    case SystemCommand::Close: return OnClose();
  }
}

int64_t Ventana::ModalState(bool ofActivePopup) const {
  const bool modal = ofActivePopup ? Modal_Window() != WindowHandle::None : modalLoopRunning_;
  return modal ? kInModalLoop : kNotInModalLoop;
}

// A restore goes on once the other windows have answered their close, whether or not they went.
void Ventana::ShowWindowNow() {
  if (!resident_) ShowWindow(ShowCommand::Normal);
  if (std::ranges::any_of(Window_List(), Has_Posted_Close)) {
    Post_Message(Handle(), VWM_SHOW_WINDOW_NOW);
  } else {
    Call_If_Set(Form_Hooks().resumeRestore);
  }
}

void Ventana::Redisplay(int argument) {
  if (!created_ || ending_ || Is_Finishing()) return;
  ApplySkinExpression();
  ResolveColours();
  EvaluateStacking();
  RefreshTitle();
  if (menu_ && IsAlive()) menu_->Refresh();

  RunPhase(Phase::Display, PhasePart::Before);
  Refresh_Live_Controls();
  ForEachControl([argument](CVentanaControl& control) { control.Redisplay(argument); });
  UpdateDependentButtonsOfForm();
  StretchControls();
  RunPhase(Phase::Display, PhasePart::After);
  if (IsAppBar()) {
    Paint_Now(*this);
  } else {
    update();
  }
}

void Ventana::PostRedisplay() {
  if (hasWindow_) Post_Message_Once(Handle(), VWM_REDISPLAY, Timer_Nesting() > 0);
}

void Ventana::RedisplayObject(const ObjectDef& item) {
  Redisplayed answer = Redisplayed::No;
  FindControl([&](CVentanaControl& control) {
    answer = control.RedisplayIfItem(item);
    return answer != Redisplayed::No;
  });
  if (answer == Redisplayed::Yes) update();
}

void Ventana::QueueRedisplayObject(const ObjectDef& item) {
  auto isItem = [&](const ObjectPtr& queued) { return queued.get() == &item; };
  if (!hasWindow_ || std::ranges::any_of(redisplayQueue_, isItem)) return;
  ObjectPtr own = Find_Descendant(definition_, item);
  if (own == nullptr) return;
  redisplayQueue_.push_back(std::move(own));
  Post_Message(Handle(), VWM_REDISPLAY_CONTROL, Timer_Nesting() > 0);
}

void Ventana::RedisplayQueuedObject() {
  if (redisplayQueue_.empty()) return;
  const ObjectPtr item = std::move(redisplayQueue_.front());
  redisplayQueue_.pop_front();
  Trace(LogDetailFlags::Windows, "REDISPLAY CONTROL name={}", item->name);
  RedisplayObject(*item);
}

void Ventana::RefreshTitle() {
  if (!definition_->attr.title) return;
  std::string title = Eval_Expr_Text(definition_->attr.title).value;
  if (title != title_) SetTitle(std::move(title));
}

void Ventana::LockUpdate() {
  if (updateLocks_++ == 0) setUpdatesEnabled(false);
}

void Ventana::UnlockUpdate() {
  updateLocks_ = std::max(updateLocks_ - 1, 0);
  if (updateLocks_ == 0) setUpdatesEnabled(true);
}

}  // namespace kiv
