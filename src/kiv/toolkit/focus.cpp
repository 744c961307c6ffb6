/*
 * Records which window is active and which has the keyboard focus, and moves both. A change made
 * by the program asks the window manager first, then alters the record, then tells the loser and
 * the gainer. Those handlers may move the focus again or destroy windows, so the code after them
 * consults the record anew. Changes made by the user arrive through Reconcile_Focus and
 * Reconcile_Activation, which do nothing while an OwnFocusChange exists.
 */
#include "kiv/toolkit/focus.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <unordered_map>

#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/loop.h"
#include "kiv/toolkit/message_target.h"

namespace kiv {
namespace {

using Clock = std::chrono::steady_clock;

// Until the window manager has answered a request, its reports describe the past.
constexpr auto kActivationGrace = std::chrono::milliseconds(500);

struct FocusState {
  WindowHandle active = WindowHandle::None;
  WindowHandle focus = WindowHandle::None;
  std::unordered_map<WindowHandle, WindowHandle> lastFocusIn;  // by top-level window
  Clock::time_point graceEnd;
  // A count and not a flag, because the scopes nest.
  int ownChanges = 0;
};

FocusState& State() { return Immortal<FocusState>(); }

void Give_Qt_Focus(MessageTarget& target) {
  const OwnFocusChange quiet;
  // An inner widget of the same window may hold it already.
  if (Target_Of(target.Widget().window()->focusWidget()) != &target) {
    target.Widget().setFocus(Qt::OtherFocusReason);
  }
}

void Move_Focus(WindowHandle window) {
  FocusState& state = State();
  const WindowHandle previous = std::exchange(state.focus, window);
  if (MessageTarget* target = Find_Target(window)) {
    // Remembered even when the focus does not change, so that activating this top-level window
    // later brings the focus back here.
    state.lastFocusIn[target->TopLevelTarget().Handle()] = window;
    Give_Qt_Focus(*target);
  }
  if (previous == window) return;
  if (MessageTarget* loser = Find_Target(previous)) loser->OnFocusLost(window);
  // OnFocusLost may have moved the focus on; that inner move has told its own gainer, and telling
  // this one would be out of date.
  if (state.focus != window) return;
  if (MessageTarget* gainer = Find_Target(window)) gainer->OnFocusGained(previous);
}

void Change_Active_Window(WindowHandle window) {
  FocusState& state = State();
  const WindowHandle previous = std::exchange(state.active, window);
  if (previous == window) return;
  if (MessageTarget* loser = Find_Target(previous)) loser->OnActivate(false, window);
  // As with the focus: a handler that activated another window has made this announcement stale.
  if (state.active != window) return;
  if (MessageTarget* gainer = Find_Target(window)) gainer->OnActivate(true, previous);
}

void Restore_Focus_In(WindowHandle window) {
  FocusState& state = State();
  if (state.active != window || Is_Within(state.focus, window)) return;
  const auto last = state.lastFocusIn.find(window);
  // The remembered window may have died since, because Forget_Focus_Of erases only the entry whose
  // key is the dead window. The top-level window then takes the focus itself.
  const bool remembered = last != state.lastFocusIn.end() && Is_Alive(last->second);
  Move_Focus(remembered ? last->second : window);
}

void Ask_Window_Manager(QWidget& window) {
  if (!window.isVisible()) return;
  const OwnFocusChange quiet;
  // Set before the request, so that reports arriving from now on fall within the grace period.
  State().graceEnd = Clock::now() + kActivationGrace;
  window.raise();
  window.activateWindow();
}

}  // namespace

OwnFocusChange::OwnFocusChange() { ++State().ownChanges; }
OwnFocusChange::~OwnFocusChange() { --State().ownChanges; }

WindowHandle Active_Window() { return State().active; }

WindowHandle Focus_Window() { return State().focus; }

void Set_Active_Window(WindowHandle window) {
  MessageTarget* target = Find_Target(window);
  if (target == nullptr) return;
  // The record can say active while Qt does not agree, so the window manager is asked in that case
  // too.
  if (State().active != window || !target->Widget().isActiveWindow()) {
    Ask_Window_Manager(target->Widget());
  }
  Change_Active_Window(window);
  Restore_Focus_In(window);
}

WindowHandle Set_Focus(WindowHandle window) {
  const WindowHandle previous = State().focus;
  MessageTarget* target = Find_Target(window);
  if (target == nullptr || !target->Widget().isEnabled()) return previous;
  MessageTarget& topLevel = target->TopLevelTarget();
  // A blocked window must not come forward; the wish is kept for its next activation.
  if (topLevel.IsBlocked()) {
    Preset_Focus(window);
    return previous;
  }
  if (State().active != topLevel.Handle()) {
    Ask_Window_Manager(topLevel.Widget());
    Change_Active_Window(topLevel.Handle());
  }
  // The OnActivate handlers may have activated another window, and then the focus stays there. If
  // they destroyed the wanted window, its top-level window gets the focus.
  if (State().active == topLevel.Handle())
    Move_Focus(Is_Alive(window) ? window : topLevel.Handle());
  return previous;
}

void Preset_Focus(WindowHandle window) {
  if (MessageTarget* target = Find_Target(window)) {
    State().lastFocusIn[target->TopLevelTarget().Handle()] = window;
  }
}

void Forget_Focus_Of(WindowHandle window) {
  FocusState& state = State();
  state.lastFocusIn.erase(window);
  if (state.focus == window) state.focus = WindowHandle::None;
  if (state.active == window) state.active = WindowHandle::None;
}

void Reconcile_Focus(QWidget& focused) {
  if (State().ownChanges > 0) return;
  const MessageTarget* target = Target_Of(&focused);
  if (target && target->Handle() != State().focus) Set_Focus(target->Handle());
}

void Reconcile_Activation() {
  FocusState& state = State();
  // An open popup changes Qt's active window without the user leaving ours.
  if (state.ownChanges > 0 || QApplication::activePopupWidget()) return;
  const MessageTarget* target = Target_Of(QApplication::activeWindow());
  const WindowHandle reported = target ? target->Handle() : WindowHandle::None;
  if (reported == state.active) {
    // Qt and the record agree, so the request is answered and later reports count at once.
    state.graceEnd = {};
    return;
  }
  // A different report this early is probably older than our request. It is checked again by timer
  // and not dropped, since no further event need come.
  if (Clock::now() < state.graceEnd && Is_Alive(state.active)) {
    QTimer::singleShot(kActivationGrace, qApp, Reconcile_Activation);
    return;
  }
  // The user picked a window behind a modal one, so the modal one is activated instead.
  if (target && target->IsBlocked()) {
    Set_Active_Window(Modal_Window());
    return;
  }
  Change_Active_Window(reported);
  Restore_Focus_In(reported);
}

}  // namespace kiv

namespace kiv {

// Qt counts a whole blink, on and off.
std::chrono::milliseconds Caret_Blink_Time() {
  // A flash time of 1000 ms gives 500 ms on and 500 ms off.
  return std::chrono::milliseconds(QApplication::cursorFlashTime() / 2);
}

void Set_Caret_Blink_Time(std::chrono::milliseconds time) {
  QApplication::setCursorFlashTime(static_cast<int>(2 * time.count()));
}

}  // namespace kiv
