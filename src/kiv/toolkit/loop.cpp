#include "kiv/toolkit/loop.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <thread>
#include <vector>

#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/toolkit.h"

namespace kiv {
namespace {

using Clock = std::chrono::steady_clock;

struct RetiredObject {
  std::shared_ptr<void> object;
  WindowHandle born;
};

struct LoopState {
  std::vector<RetiredObject> retired;
  std::vector<WindowHandle> modalWindows;
  int depth = 0;
  int timerNesting = 0;
  bool quitting = false;
};

LoopState& Loops() { return Immortal<LoopState>(); }

void Free_Retired_Born_After(WindowHandle mark) {
  auto& retired = Loops().retired;
  auto isFreeable = [mark](const RetiredObject& entry) { return entry.born > mark; };
  // One at a time, as a destructor may retire more.
  for (auto next = std::ranges::find_if(retired, isFreeable); next != retired.end();
       next = std::ranges::find_if(retired, isFreeable)) {
    std::shared_ptr<void> object = std::move(next->object);
    retired.erase(next);
    const OwnFocusChange quiet;
    object.reset();
  }
}

// A loop further in may be asleep when its reason to end arises.
void Wake_Loops() {
  if (Toolkit_Is_Running()) QAbstractEventDispatcher::instance()->wakeUp();
}

bool Run_Freeing_After(WindowHandle mark, const std::function<bool()>& done) {
  while (!done()) {
    if (Loops().quitting) return false;
    ++Loops().depth;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    --Loops().depth;
    Free_Retired_Born_After(mark);
  }
  return true;
}

bool Sleep_For(std::chrono::milliseconds time, const std::function<bool()>& done) {
  constexpr Clock::duration kNap = std::chrono::milliseconds(10);
  const auto deadline = Clock::now() + time;
  while (Clock::now() < deadline && !(done && done())) {
    std::this_thread::sleep_for(std::min(kNap, deadline - Clock::now()));
  }
  return true;
}

// A window that the server has not shown yet drops whatever is painted on it.
void Await_First_Expose(QWidget& window) {
  constexpr auto kLongestWait = std::chrono::milliseconds(200);
  constexpr char kAwaited[] = "exposeAwaited";
  const QWindow* surface = window.windowHandle();
  if (surface == nullptr || surface->isExposed() || window.property(kAwaited).toBool()) return;
  window.setProperty(kAwaited, true);
  const OwnFocusChange quiet;
  Hold_Message_Queue(true);
  for (const auto deadline = Clock::now() + kLongestWait; Clock::now() < deadline;) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (surface->isExposed()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Hold_Message_Queue(false);
}

}  // namespace

bool Run_Until(const std::function<bool()>& done) {
  return Run_Freeing_After(Newest_Handle(), done);
}

void Run_Main_Loop(const std::function<bool()>& done) {
  Run_Freeing_After(WindowHandle::None, done);
  Loops().quitting = false;
}

void Run_Modal(WindowHandle window, const std::function<bool()>& ended) {
  auto& modalWindows = Loops().modalWindows;
  const TimerNestingScope outsideTimers(0);
  modalWindows.push_back(window);
  Run_Until(
      [&] { return !Is_Alive(window) || modalWindows.back() != window || (ended && ended()); });
  modalWindows.pop_back();
}

void End_Modal(WindowHandle window) {
  std::ranges::replace(Loops().modalWindows, window, WindowHandle::None);
  Wake_Loops();
}

WindowHandle Modal_Window() {
  const auto& windows = Loops().modalWindows;
  const auto innermost = std::find_if(windows.rbegin(), windows.rend(), Is_Alive);
  return innermost == windows.rend() ? WindowHandle::None : *innermost;
}

void Quit_Loops() {
  Loops().quitting = true;
  Wake_Loops();
}

bool Loops_Are_Quitting() { return Loops().quitting; }

bool Pump_For(std::chrono::milliseconds time, const std::function<bool()>& done, int messageLimit) {
  if (!Toolkit_Is_Running()) return Sleep_For(time, done);
  QTimer alarm;
  alarm.setSingleShot(true);
  alarm.setTimerType(Qt::PreciseTimer);
  alarm.start(std::max(time, std::chrono::milliseconds::zero()));
  int64_t dispatched = Messages_Dispatched();
  bool flooded = false;
  const bool finished = Run_Until([&] {
    flooded = Messages_Dispatched() - dispatched > messageLimit;
    dispatched = Messages_Dispatched();
    return flooded || !alarm.isActive() || (done && done());
  });
  return finished && !flooded;
}

void Pump_Pending() {
  if (Toolkit_Is_Running()) QCoreApplication::processEvents();
}

void Paint_Now(QWidget& widget) {
  if (!widget.isVisible()) return;
  Await_First_Expose(*widget.window());
  widget.repaint();
}

void Serve_Window_System() {
  static bool serving = false;
  if (!Toolkit_Is_Running() || QThread::currentThread() != qApp->thread() || serving) return;
  serving = true;
  const OwnFocusChange quiet;
  const bool wasHeld = Hold_Message_Queue(true);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
  Hold_Message_Queue(wasHeld);
  serving = false;
}

int Timer_Nesting() { return Loops().timerNesting; }

TimerNestingScope::TimerNestingScope(int count)
    : outer_(std::exchange(Loops().timerNesting, count)) {}

TimerNestingScope::~TimerNestingScope() { Loops().timerNesting = outer_; }

void Retire(std::shared_ptr<void> object, WindowHandle born) {
  Loops().retired.push_back({std::move(object), born});
  Wake_Loops();
}

void Free_Retired_Windows() {
  if (!Inside_Loop()) Free_Retired_Born_After(WindowHandle::None);
}

bool Inside_Loop() { return Loops().depth > 0; }

void Reset_Loops() {
  Free_Retired_Born_After(WindowHandle::None);
  Loops().quitting = false;
}

}  // namespace kiv
