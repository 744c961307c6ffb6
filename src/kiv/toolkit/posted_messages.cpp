// Posted messages and timers. Qt's events only wake the queue: Qt never re-enters a running timer,
// which would stop the clock for as long as a form opened from a timed event stays open.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimerEvent>
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "kiv/toolkit/internal.h"
#include "kiv/toolkit/keyboard.h"
#include "kiv/toolkit/message.h"
#include "qz/base/trace_log.h"

namespace kiv {
namespace {

// QObject hands events of this type to customEvent.
constexpr auto kWakeEvent = QEvent::User;
constexpr size_t kMostDelayedMessages = 99;

struct PostedMessage {
  WindowHandle window;
  Message message;
};

// The same id in two windows names two different timers.
struct TimerName {
  WindowHandle window;
  int id;

  friend bool operator==(TimerName, TimerName) = default;
};

class Waker : public QObject {
 protected:
  void customEvent(QEvent*) override;
  void timerEvent(QTimerEvent* event) override;
};

struct MessageQueue {
  std::mutex mutex;  // guards the four members that follow
  std::deque<PostedMessage> posted;
  std::deque<TimerName> dueTimers;
  std::unique_ptr<Waker> waker;
  bool wakePending = false;

  // Both maps are used without the lock, so they belong to the thread that runs the waker.
  std::map<int, TimerName> timers;       // by Qt's timer id
  std::map<int, PostedMessage> delayed;  // likewise
  WindowHandle idleWindow = WindowHandle::None;
  bool activitySinceIdle = false;
  bool held = false;
  int64_t dispatched = 0;

  // The caller must hold the mutex. At most one wake event is under way, however many messages are
  // posted, since wakePending stays set until customEvent clears it.
  void WakeLocked() {
    if (wakePending || !waker || (posted.empty() && dueTimers.empty())) return;
    wakePending = true;
    QCoreApplication::postEvent(waker.get(), new QEvent(kWakeEvent));
  }
};

MessageQueue& Queue() { return Immortal<MessageQueue>(); }

auto Is_Message(WindowHandle window, uint32_t number) {
  return [=](const PostedMessage& entry) {
    return entry.window == window && entry.message.number == number;
  };
}

// Arms the next wake-up first, so that a loop nested in this message's handler goes on draining.
std::optional<PostedMessage> Take_Next_Message() {
  MessageQueue& queue = Queue();
  const std::lock_guard lock(queue.mutex);
  std::optional<PostedMessage> next;
  // Timer ticks are served only when no posted message waits.
  if (!queue.posted.empty()) {
    next = std::move(queue.posted.front());
    queue.posted.pop_front();
  } else if (!queue.dueTimers.empty()) {
    const TimerName timer = queue.dueTimers.front();
    queue.dueTimers.pop_front();
    next = {timer.window, {WM_TIMER, timer.id}};
  }
  queue.WakeLocked();
  return next;
}

void Dispatch(PostedMessage& entry) {
  ++Queue().dispatched;
  const uint32_t number = entry.message.number;
  // The idle tick itself arrives as WM_TIMER; if it counted as activity, each one would earn the
  // next and the program would never come to rest.
  if (number != WM_TIMER) Note_Activity();
  // Queued key presses go through the key steps described at MessageTarget, not straight to
  // OnMessage.
  if (number == WM_KEYDOWN || number == WM_SYSKEYDOWN) {
    Press_Key(entry.window, Key_Stroke_Of(entry.message));
  } else {
    Send_Message(entry.window, entry.message);
  }
}

// Serves only what is waiting now, so that handlers that post cannot starve input and painting.
void Waker::customEvent(QEvent*) {
  MessageQueue& queue = Queue();
  size_t waiting = 0;
  {
    const std::lock_guard lock(queue.mutex);
    // Cleared even when the queue is held, as otherwise the release could not post a new wake
    // event.
    queue.wakePending = false;
    if (queue.held) return;
    // This limits the number of turns, not which entries get them. With two messages and one tick
    // waiting there are three turns; if the first handler posts a message, that one takes the
    // third turn and the tick waits for the next wake-up.
    waiting = queue.posted.size() + queue.dueTimers.size();
  }
  for (; waiting > 0; --waiting) {
    auto entry = Take_Next_Message();
    // A loop nested in a handler may have served the rest already.
    if (!entry) return;
    Dispatch(*entry);
  }
}

void Waker::timerEvent(QTimerEvent* event) {
  MessageQueue& queue = Queue();
  if (const auto timer = queue.timers.find(event->timerId()); timer != queue.timers.end()) {
    Post_Timer_Tick(timer->second.window, timer->second.id);
  } else if (auto due = queue.delayed.extract(event->timerId())) {
    // Qt's timers repeat, so this one is stopped after its first shot. Its entry has already left
    // the map, which frees the window to ask for another delayed message.
    killTimer(due.key());
    Post_Message(due.mapped().window, std::move(due.mapped().message));
  }
}

// The Qt timer and its entry go together. The waker is touched only on a match, so a window that
// dies after Stop_Message_Queue, with the maps empty and the waker gone, passes through without
// needing it.
template <typename Map, typename Predicate>
void Stop_Timers_If(Map& timers, Predicate matches) {
  std::erase_if(timers, [&](const auto& entry) {
    if (!matches(entry.second)) return false;
    Queue().waker->killTimer(entry.first);
    return true;
  });
}

// Runs each time Qt's loop is about to sleep. The flag is reset as it is read, so a burst of work
// earns a single tick.
void Tick_If_Earned() {
  MessageQueue& queue = Queue();
  if (std::exchange(queue.activitySinceIdle, false) && Is_Alive(queue.idleWindow)) {
    Post_Timer_Tick(queue.idleWindow, kIdleTimer);
  }
}

}  // namespace

// Needs the application's event dispatcher to exist. The waker is the connection's context, so the
// connection ends with it and a restart does not tick twice.
void Start_Message_Queue() {
  MessageQueue& queue = Queue();
  const std::lock_guard lock(queue.mutex);
  queue.waker = std::make_unique<Waker>();
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   queue.waker.get(), Tick_If_Earned);
}

void Stop_Message_Queue() {
  MessageQueue& queue = Queue();
  const std::lock_guard lock(queue.mutex);
  // Destroying the waker also discards its Qt timers and its pending wake event, which is why
  // wakePending must be reset by hand.
  queue.waker.reset();
  queue.wakePending = false;
  queue.posted.clear();
  queue.dueTimers.clear();
  queue.timers.clear();
  queue.delayed.clear();
  // A toolkit started again owes no idle tick for the work of this one, and has no idle window.
  queue.idleWindow = WindowHandle::None;
  queue.activitySinceIdle = false;
}

void Drop_Messages_And_Timers(WindowHandle window) {
  MessageQueue& queue = Queue();
  auto isForWindow = [window](const auto& entry) { return entry.window == window; };
  Stop_Timers_If(queue.timers, isForWindow);
  Stop_Timers_If(queue.delayed, isForWindow);
  const std::lock_guard lock(queue.mutex);
  std::erase_if(queue.posted, isForWindow);
  std::erase_if(queue.dueTimers, isForWindow);
}

void Note_Activity() { Queue().activitySinceIdle = true; }

int64_t Messages_Dispatched() { return Queue().dispatched; }

// Returns the earlier state so that nested holders can put it back. While held, a wake-up serves
// nothing, so on release WakeLocked arms a new one for whatever has piled up.
bool Hold_Message_Queue(bool held) {
  const std::lock_guard lock(Queue().mutex);
  const bool wasHeld = std::exchange(Queue().held, held);
  Queue().WakeLocked();
  return wasHeld;
}

void Post_Message(WindowHandle window, Message message) {
  if (window == WindowHandle::None) return;
  MessageQueue& queue = Queue();
  const std::lock_guard lock(queue.mutex);
  queue.posted.push_back({window, std::move(message)});
  queue.WakeLocked();
}

void Post_Message(WindowHandle window, uint32_t number, int64_t wParam, int64_t lParam) {
  Post_Message(window, Message{number, wParam, lParam});
}

// Only window and number are compared, and the entry already queued wins: posted with wParam 1 and
// then 2, the handler sees 1. A message leaves the queue before its handler runs, so the handler
// can post it again.
void Post_Message_Once(WindowHandle window, uint32_t number, int64_t wParam, int64_t lParam) {
  if (window == WindowHandle::None) return;
  MessageQueue& queue = Queue();
  const std::lock_guard lock(queue.mutex);
  if (std::ranges::any_of(queue.posted, Is_Message(window, number))) return;
  queue.posted.push_back({window, {number, wParam, lParam}});
  queue.WakeLocked();
}

// Sees neither delayed messages still on their timer nor due ticks.
bool Is_Message_Queued(WindowHandle window, uint32_t number) {
  const std::lock_guard lock(Queue().mutex);
  return std::ranges::any_of(Queue().posted, Is_Message(window, number));
}

// Here None stands for every window. Flush_Mouse_Moves relies on the count to learn whether there
// was anything to drop.
int Remove_Queued_Messages(WindowHandle window, uint32_t number) {
  const std::lock_guard lock(Queue().mutex);
  if (window == WindowHandle::None) {
    return static_cast<int>(std::erase_if(Queue().posted, [number](const PostedMessage& entry) {
      return entry.message.number == number;
    }));
  }
  return static_cast<int>(std::erase_if(Queue().posted, Is_Message(window, number)));
}

void Delayed_Post_Message(WindowHandle window, uint32_t number, int64_t wParam, int64_t lParam,
                          std::chrono::milliseconds delay) {
  MessageQueue& queue = Queue();
  if (!Is_Alive(window) || queue.delayed.size() >= kMostDelayedMessages) return;
  auto isForWindow = [window](const auto& entry) { return entry.second.window == window; };
  // One delayed message per window, whatever its number; a later request is dropped and does not
  // restart the delay.
  if (std::ranges::any_of(queue.delayed, isForWindow)) return;
  queue.delayed.emplace(queue.waker->startTimer(delay),
                        PostedMessage{window, {number, wParam, lParam}});
  Trace(LogDetailFlags::Details, "Redisplay {}", Handle_Number(window));
}

// Messages whose delay has run out are already in `posted` and still arrive.
void Delayed_Post_Stop() {
  Stop_Timers_If(Queue().delayed, [](const PostedMessage&) { return true; });
}

void Trace_Redisplay_Completed(WindowHandle window, std::string_view outcome) {
  Trace(LogDetailFlags::Windows, "Redisplay-Completed {} {}", Handle_Number(window), outcome);
}

void Set_Timer(WindowHandle window, int id, std::chrono::milliseconds period) {
  if (!Is_Alive(window)) return;
  // Setting a running timer again starts its period afresh and discards a tick that was already
  // due.
  Kill_Timer(window, id);
  // A zero period would make Qt fire on every pass of its loop, so the shortest is 1 ms.
  const int qtId =
      Queue().waker->startTimer(std::max(period, std::chrono::milliseconds(1)), Qt::PreciseTimer);
  Queue().timers.emplace(qtId, TimerName{window, id});
}

void Kill_Timer(WindowHandle window, int id) {
  const TimerName name{window, id};
  Stop_Timers_If(Queue().timers, [name](TimerName timer) { return timer == name; });
  // A tick already queued outlives its Qt timer and would still reach the window.
  const std::lock_guard lock(Queue().mutex);
  std::erase(Queue().dueTimers, name);
}

void Post_Timer_Tick(WindowHandle window, int id) {
  MessageQueue& queue = Queue();
  const TimerName name{window, id};
  const std::lock_guard lock(queue.mutex);
  // Ticks do not pile up: three that fall due while the first still waits leave one. The name is
  // taken out before the handler runs, so a loop nested in it still gets the next tick.
  if (std::ranges::find(queue.dueTimers, name) != queue.dueTimers.end()) return;
  queue.dueTimers.push_back(name);
  queue.WakeLocked();
}

// There is one idle window at a time; once it is dead, idle ticks simply stop.
void Set_Idle_Window(WindowHandle window) { Queue().idleWindow = window; }

}  // namespace kiv
