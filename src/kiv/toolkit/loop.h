// The event loops, and the freeing of destroyed windows, which only a loop can do safely.
#pragma once

#include <chrono>
#include <functional>
#include <limits>
#include <memory>

#include "kiv/toolkit/window_handle.h"

class QWidget;

namespace kiv {

// Serves events until the condition holds (true) or Quit_Loops is called (false). The condition
// is asked after each batch of events.
bool Run_Until(const std::function<bool()>& done);

// Run_Until for the outermost loop, whose callers use no window: it frees whatever is retired.
void Run_Main_Loop(const std::function<bool()>& done);

// Serves events until End_Modal, the window's destruction, Quit_Loops or, when given, `ended`.
// Blocking the other windows is the caller's business. Timed work goes on inside as if no timer
// were running outside.
void Run_Modal(WindowHandle window, const std::function<bool()>& ended = {});
void End_Modal(WindowHandle window);
// The window of the innermost modal loop that has not been ended.
WindowHandle Modal_Window();

// Ends every loop, innermost first, and each one started before the main loop has ended.
void Quit_Loops();
bool Loops_Are_Quitting();

// Serves events for the time, or until `done` holds. False when it gave up: the loops are
// quitting, or one pass brought more than `messageLimit` messages. Without windows it sleeps.
bool Pump_For(std::chrono::milliseconds time, const std::function<bool()>& done = {},
              int messageLimit = std::numeric_limits<int>::max());

// Serves what is waiting now and returns. Does nothing before Start_Toolkit.
void Pump_Pending();

// Repaints without serving messages, timers or input, so it suits the middle of a procedure.
void Paint_Now(QWidget& widget);
// The same for every window, and the window system's questions too. Only on the GUI thread, and
// not from inside itself; otherwise it does nothing.
void Serve_Window_System();

// How many timer handlers are running, counted from the innermost modal loop or pop-up menu.
int Timer_Nesting();

// Holds the count at a value for a scope.
class TimerNestingScope {
 public:
  explicit TimerNestingScope(int count);
  ~TimerNestingScope();
  TimerNestingScope(const TimerNestingScope&) = delete;
  TimerNestingScope& operator=(const TimerNestingScope&) = delete;

 private:
  int outer_;
};

// Keeps the object until no caller can be using it. `born` is the handle of a window made with it:
// the object is freed, between events, by a loop that was already running then. Every frame that
// could have seen the object has returned by that time, so nobody needs to pin it.
void Retire(std::shared_ptr<void> object, WindowHandle born);

// For shut-down: frees all that is retired. Does nothing inside a loop.
void Free_Retired_Windows();

}  // namespace kiv
