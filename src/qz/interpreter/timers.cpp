#include "qz/interpreter/timers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/persistents.h"

namespace kiv {
namespace {

// A periodic timer due later than its period and this margin shows that the clock went back.
constexpr double kClockSetBackMargin = 10;

struct Timer {
  TimerRequest request;
  std::optional<double> period;
  std::string snapshot;
};

struct Turn {
  double due;
  uint64_t sequence;

  bool operator<(const Turn& other) const {
    return std::pair(due, sequence) < std::pair(other.due, other.sequence);
  }
};

using TimerQueue = std::map<Turn, Timer>;

struct {
  TimerQueue queue;
  std::unordered_map<std::string, Turn> turnOfKey;
  uint64_t insertions = 0;
  bool firing = false;
} timers;

// The network moves the clock on its own thread; the shift waits here for this one.
std::atomic<double> pendingShift = 0;

Timer Remove(TimerQueue::iterator position) {
  Timer timer = std::move(position->second);
  timers.queue.erase(position);
  if (timer.request.key) timers.turnOfKey.erase(*timer.request.key);
  return timer;
}

void Remove_Key(const std::string& key) {
  const auto found = timers.turnOfKey.find(key);
  if (found != timers.turnOfKey.end()) Remove(timers.queue.find(found->second));
}

void Insert(Timer timer, double due) {
  const Turn turn{due, ++timers.insertions};
  if (timer.request.key) {
    Remove_Key(*timer.request.key);
    timers.turnOfKey.emplace(*timer.request.key, turn);
  }
  timers.queue.emplace(turn, std::move(timer));
}

void Apply_Pending_Shift() {
  const double seconds = pendingShift.exchange(0);
  if (seconds == 0) return;
  std::vector<Turn> following;
  for (const auto& [turn, timer] : timers.queue) {
    if (timer.request.followsClock) following.push_back(turn);
  }
  for (const Turn& turn : following) Insert(Remove(timers.queue.find(turn)), turn.due + seconds);
}

void Start(const TimerRequest& request, std::optional<double> period, double due) {
  if (!Timed_Events_Are_Active()) return;
  Apply_Pending_Shift();
  std::string snapshot = request.variables ? Persistents_To_Buffer(request.variables) : "";
  Insert({request, period, std::move(snapshot)}, std::isnan(due) ? Timer_Now() : due);
}

double Local_Midnight() {
  std::tm today = Local_Time_Parts(Clock_Time_Seconds());
  today.tm_hour = today.tm_min = today.tm_sec = 0;
  today.tm_isdst = -1;
  return static_cast<double>(std::mktime(&today));
}

// Timers set during a tick wait for the next one. A procedure that sets its own timer for a time
// already past would never let the tick end, and a long one leaves the tick's time out of date.
TimerQueue::iterator Earliest_Inserted_By(uint64_t sequence) {
  return std::ranges::find_if(
      timers.queue, [sequence](const auto& entry) { return entry.first.sequence <= sequence; });
}

bool Is_Due(const Timer& timer, double due, double now) {
  // An earlier timer's procedure may have set the clock back since `now` was read.
  if (now >= due) return Clock_Time_Seconds() >= std::floor(now);
  return timer.period && due > now + *timer.period + kClockSetBackMargin;
}

// Keeps the beat, but a timer that has fallen a whole period behind does not catch up.
double Next_Due(double due, double period, double now) {
  const double onTheBeat = std::min(due, now) + period;
  if (onTheBeat > now) return onTheBeat;
  return std::max(now + period, std::nextafter(now, std::numeric_limits<double>::infinity()));
}

void Trace_Occurrence(const Timer& timer, double due) {
  Log_Append({LogItem::Bracketed("~Ocurre evento "), LogItem::Integer(timer.request.event),
              LogItem::Bracketed(" a las "), LogItem::Real(due)});
  if (timer.period) Log_Append({LogItem::Bracketed(" cada (s) "), LogItem::Real(*timer.period)});
}

}  // namespace

double Timer_Now() { return static_cast<double>(Clock_Time_Millis().Total()) / 1000; }

void Add_Periodic_Timer(const TimerRequest& request, double periodSeconds) {
  Start(request, periodSeconds, Timer_Now() + periodSeconds);
}

void Add_At_Timer(const TimerRequest& request, int secondOfDay, double delaySeconds) {
  Start(request, std::nullopt,
        secondOfDay > 0 ? Local_Midnight() + secondOfDay : Timer_Now() + delaySeconds);
}

void Cancel_Timers(EventNumber event, const std::optional<std::string>& key) {
  Apply_Pending_Shift();
  if (key) return Remove_Key(*key);
  for (auto position = timers.queue.begin(); position != timers.queue.end();) {
    const auto candidate = position++;
    if (candidate->second.request.event == event) Remove(candidate);
  }
}

void Fire_Due_Timers(double now) {
  if (timers.firing) return;
  timers.firing = true;
  const uint64_t lastBeforeTick = timers.insertions;
  while (true) {
    // A procedure of an earlier timer may have set the clock.
    Apply_Pending_Shift();
    const auto next = Earliest_Inserted_By(lastBeforeTick);
    if (next == timers.queue.end() || !Is_Due(next->second, next->first.due, now)) break;
    const double due = next->first.due;
    const Timer timer = Remove(next);
    if (Log_Wants(LogDetailFlags::Details)) Trace_Occurrence(timer, due);
    if (timer.period) Insert(timer, Next_Due(due, *timer.period, now));
    if (!timer.snapshot.empty()) Restore_Persistents_From(timer.request.variables, timer.snapshot);
    Fire_Event(Event_Index(timer.request.event), Broadcast::Yes);
  }
  timers.firing = false;
}

std::optional<double> Next_Timer_Due() {
  if (timers.firing) return std::nullopt;
  Apply_Pending_Shift();
  if (timers.queue.empty()) return std::nullopt;
  return timers.queue.begin()->first.due;
}

void Shift_Timers(double seconds) { pendingShift += seconds; }

void Free_Timers() {
  pendingShift = 0;
  timers.queue.clear();
  timers.turnOfKey.clear();
}

}  // namespace kiv
