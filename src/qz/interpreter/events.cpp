/*
 * Keeps the program's numbered events, each with a count and its handlers, and drives the periodic
 * work that fires them. Init_Timed_Events sizes the table; before it, and after
 * Clear_Timed_Events, no event is found and firing does nothing. Timer_Tick wraps Timer_Process in
 * a dispatch permission, and Timer_Process looks after the server, the network, the periodic
 * checks and the due timers. Wait_For_Event repeats Timer_Process and short sleeps until the
 * event's count changes. The event table has no lock; the wake flag has one, so that another
 * thread can cut a sleep short.
 */
#include "qz/interpreter/events.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <variant>
#include <vector>

#include "qz/base/clock.h"
#include "qz/base/language.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/error_log_file.h"
#include "qz/interpreter/hooks.h"
#include "qz/interpreter/lifecycle.h"
#include "qz/interpreter/record_files.h"
#include "qz/interpreter/resources.h"
#include "qz/interpreter/run.h"
#include "qz/interpreter/run_context.h"
#include "qz/interpreter/stop_file.h"
#include "qz/interpreter/timers.h"
#include "qz/program/object_registry.h"
#include "qz/program/program.h"

namespace kiv {
namespace {

constexpr double kRedisplayInterval = 0.2;
constexpr double kSmallestClockShift = 5;
constexpr double kShortestWait = 0.001;
constexpr double kLongestWait = 0.05;
// The checks run once the count exceeds this, at the 27th change of second.
constexpr int kSecondsBetweenChecks = 26;
constexpr uint32_t kFinishNoticeSeconds = 3;
constexpr int kLoopDepthWithoutDispatch = 2;

constexpr LocalText kFinishNotice{
    "Esta aplicación debe FINALIZAR por requerimiento del usuario primario",
    "This application must be CLOSED by a primary user requirement",
    "Esta aplicação deve FINALIZAR por requerimento do usuario primário"};

struct Redisplay {
  ObjectId window = 0;
  std::shared_ptr<const ObjectDef> item;  // none for the whole window
  double lastTime = 0;
};

using EventHandler = std::variant<CodeEntry, Redisplay, std::function<void()>>;

// Handlers are shared so that a copied list still refers to the same objects: it keeps them alive
// if the table is cleared and sees a redisplay's updated time.
struct Event {
  uint32_t count = 0;
  std::vector<std::shared_ptr<EventHandler>> handlers;  // the newest first
};

struct {
  std::vector<Event> events;
  uint32_t lastSecond = 0;
  int secondsSinceChecks = 0;
} state;

std::atomic<bool> active = false;

struct {
  std::mutex mutex;
  std::condition_variable signal;
  bool woken = false;
} waiting;

// The pointer is good until the table is rebuilt or cleared, which a handler may do, so it must
// not be used after running one.
Event* Find_Event(EventIndex index) {
  const auto position = static_cast<size_t>(index);
  return position < state.events.size() ? &state.events[position] : nullptr;
}

void Add_Handler(Event& event, EventHandler handler) {
  event.handlers.insert(event.handlers.begin(), std::make_shared<EventHandler>(std::move(handler)));
}

void Add_Redisplay(EventNumber number, Redisplay redisplay) {
  Event* event = Find_Event(Event_Index(number));
  if (event == nullptr) return;
  // The same window and item are registered once, or one occurrence would redisplay them twice.
  // Items are compared by pointer, not by content.
  for (const auto& handler : event->handlers) {
    const auto* known = std::get_if<Redisplay>(handler.get());
    if (known != nullptr && known->window == redisplay.window && known->item == redisplay.item)
      return;
  }
  Add_Handler(*event, std::move(redisplay));
}

// A burst of occurrences redisplays once now and once later.
void Run_Redisplay(Redisplay& redisplay) {
  const ObjectPtr window = Find_Loaded_Object(redisplay.window);
  if (window == nullptr) return;
  const double now = Timer_Now();
  // The time is replaced at each occurrence, so the gap is measured from the previous one, even if
  // that was put off. After one at 10.0, those at 10.1 and 10.25 are put off, and one at 10.5 is
  // shown at once.
  const bool later = now - std::exchange(redisplay.lastTime, now) < kRedisplayInterval;
  if (redisplay.item != nullptr) {
    Call_If_Set(Window_Hooks().redisplayItem, *window, *redisplay.item, later);
  } else {
    Call_If_Set(Window_Hooks().refreshWindow, *window, later);
  }
}

void Run_Handler(EventHandler& handler, EventIndex index) {
  if (const auto* procedure = std::get_if<CodeEntry>(&handler)) {
    if (Log_Wants(LogDetailFlags::Procedures)) {
      Log_Begin_Line("INICIO-PROCEDIMIENTO");
      Log_Append({LogItem::Bracketed("EVENTO # "), LogItem::Integer(static_cast<int>(index))});
    }
    Run_Event_Code(*procedure);
  } else if (auto* redisplay = std::get_if<Redisplay>(&handler)) {
    Run_Redisplay(*redisplay);
  } else {
    std::get<std::function<void()>>(handler)();
  }
}

// An adjustment of 5 seconds or more, in either direction, moves the timers by the same amount; a
// smaller one leaves them alone.
void Follow_Clock_Adjustment(double seconds, int64_t /*previousOffset*/) {
  if (std::abs(seconds) < kSmallestClockShift) return;
  Call_If_Set(Network_Hooks().flushSockets);
  Shift_Timers(seconds);
}

// False when they end the tick.
bool Run_Periodic_Checks() {
  if (Is_Finishing()) return false;
  state.secondsSinceChecks = 0;
  Call_If_Set(Report_Hooks().releaseExportMaps);
  Call_If_Set(Network_Hooks().checkTimeouts);
  if (!Check_Stop_File()) return true;
  Show_Tip_Text(Localized(kFinishNotice));
  // Commits first, because this thread then sleeps for three seconds while the notice is on show.
  Commit_Before_Waiting();
  Sleep_Seconds(kFinishNoticeSeconds);
  Request_Finish();
  return false;
}

void Sleep_Until_Work_Is_Due() {
  Commit_Before_Waiting();
  const std::optional<double> due = Next_Timer_Due();
  // A timer due in half a second still gives a wait of 0.05, so the polled work in Timer_Process
  // is not held up; an overdue one gives 0.001.
  const double seconds =
      due ? std::clamp(*due - Timer_Now(), kShortestWait, kLongestWait) : kLongestWait;
  std::unique_lock lock(waiting.mutex);
  // Testing the flag means that a wake which came before the wait is not lost.
  waiting.signal.wait_for(lock, std::chrono::duration<double>(seconds),
                          [] { return waiting.woken; });
  waiting.woken = false;
}

}  // namespace

EventIndex Event_Index(EventNumber event) {
  return EventIndex{Map_Number(NumberKind::Event, event)};
}

void Fire_Event(EventIndex index, Broadcast broadcast) {
  Event* event = Find_Event(index);
  if (event == nullptr || Is_Finishing()) return;
  // Counted before any handler runs, so an event without handlers also ends a wait for it.
  ++event->count;
  // A copy, since a handler can add handlers or clear the events.
  const auto handlers = event->handlers;
  const auto position = static_cast<uint16_t>(index);
  // Both the caller and the event's own flag must ask for the broadcast, which goes out before the
  // local handlers run.
  if (broadcast == Broadcast::Yes && (Event_Flags(position) & kEventBroadcast) != 0) {
    Call_If_Set(Network_Hooks().broadcastEvent, position);
  }
  const NestedRunContext context;
  for (const auto& handler : handlers) {
    // Tested for each handler, since an earlier one may have shut the events down.
    if (active) Run_Handler(*handler, index);
  }
}

std::optional<uint32_t> Event_Count(EventIndex index) {
  const Event* event = Find_Event(index);
  return event != nullptr ? std::optional(event->count) : std::nullopt;
}

// An event has at most one procedure. A new one takes over the old one's place in the order, and a
// firing in progress that has not reached it yet runs the new one.
void Set_Event_Procedure(EventNumber number, CodeEntry procedure) {
  Event* event = Find_Event(Event_Index(number));
  if (event == nullptr) return;
  for (const auto& handler : event->handlers) {
    if (auto* known = std::get_if<CodeEntry>(handler.get())) {
      *known = std::move(procedure);
      return;
    }
  }
  Add_Handler(*event, std::move(procedure));
}

void Add_Event_Object(EventNumber event, ObjectId window) {
  Add_Redisplay(event, {window, nullptr});
}

void Add_Event_Item(EventNumber event, ObjectId window, std::shared_ptr<const ObjectDef> item) {
  Add_Redisplay(event, {window, std::move(item)});
}

// Callbacks cannot be compared, so one added twice runs twice.
void Add_Event_Callback(EventNumber number, std::function<void()> callback) {
  if (Event* event = Find_Event(Event_Index(number))) Add_Handler(*event, std::move(callback));
}

void Init_Timed_Events() {
  // A repeated call leaves the counts and handlers alone until Clear_Timed_Events has run.
  if (active.exchange(true)) return;
  state = {};
  state.events.resize(Program_Header().eventCount);
  Watch_Stop_File();
  Clock_Set_Offset_Callback(Follow_Clock_Adjustment);
}

void Clear_Timed_Events() {
  // Goes first, so that a Fire_Event under way runs no further handlers while the rest is torn
  // down.
  active = false;
  Call_If_Set(Network_Hooks().shutdown);
  state.events.clear();
  Free_Timers();
}

bool Timed_Events_Are_Active() { return active; }

void Timer_Tick() {
  const WindowHooks& windows = Window_Hooks();
  const bool mayDispatch =
      !windows.nestedLoopDepth || windows.nestedLoopDepth() < kLoopDepthWithoutDispatch;
  // Optional so that it can be left out inside nested loops, yet last to the end of the tick when
  // it is given.
  std::optional<DispatchPermission> permission;
  if (mayDispatch) permission.emplace(true);
  Call_If_Set(windows.processDueEffects);
  Timer_Process();
  if (mayDispatch) Release_Requested_Resource();
}

void Timer_Process() {
  End_If_Server_Was_Lost();
  Finish_If_Signalled();
  Write_Pending_Error_Records();
  Network_Pump_If_Started();
  const uint32_t second = Clock_Time_Seconds();
  // Compares for a difference, so a clock set back counts as well, and a long pause counts as one
  // second.
  if (std::exchange(state.lastSecond, second) != second) {
    ++state.secondsSinceChecks;
    // The second has been counted by now, so checks that fall due while dispatch is barred run at
    // the first change of second that allows it.
    if (!Dispatch_Is_Allowed()) return;
    if (state.secondsSinceChecks > kSecondsBetweenChecks && !Run_Periodic_Checks()) return;
  }
  Fire_Due_Timers(Timer_Now());
  Commit_Before_Waiting();  // a tick is the last thing that happens before the program is idle
}

// True means that a pump ran and gave a result, even if that result was an error, which is raised
// here.
bool Network_Pump_If_Started() {
  const auto& pump = Network_Hooks().pump;
  const std::optional<RuntimeError> result = pump ? pump() : std::nullopt;
  if (result) Raise_Runtime_Error(*result);
  return result.has_value();
}

// An unknown event answers true at once, as its count could never change. Clearing the table also
// ends the wait with true, because a missing count differs from the one remembered.
bool Wait_For_Event(EventIndex index) {
  const std::optional<uint32_t> countBefore = Event_Count(index);
  if (!countBefore) return true;
  while (!Is_Finishing()) {
    Timer_Process();
    if (Is_Finishing()) break;
    if (Event_Count(index) != countBefore) return true;
    Sleep_Until_Work_Is_Due();
  }
  return false;
}

// This fires no event: the waiter goes round its loop once more. With nobody asleep, the flag
// stays set and ends the next sleep at once.
void Wake_Event_Wait() {
  const std::lock_guard lock(waiting.mutex);
  waiting.woken = true;
  waiting.signal.notify_one();
}

}  // namespace kiv
