/*
 * Keeps program time as the counter plus an anchor, the difference between the system's and the
 * counter's whole seconds. Readings of that time go through Anchored_Time, which takes the anchor
 * when there is none; Split and To_Millis then cut the sum into fields. Clock_Reset and
 * Set_Clock_Source drop the anchor, so the next reading takes a new one. One mutex guards the
 * anchor, the elapsed base and the callbacks, which are called after it is released.
 */
#include "qz/base/clock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/end_signals.h"

namespace kiv {
namespace {

using std::chrono::floor;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

class MachineClock : public ClockSource {
 public:
  // The boot clock, unlike the monotonic one, goes on while the machine sleeps.
  microseconds Counter() override { return Read(CLOCK_BOOTTIME); }
  microseconds SystemTime() override { return Read(CLOCK_REALTIME); }

  bool SetSystemTime(microseconds time) override {
    // Rounding down keeps the nanoseconds in 0..999999999 even for a negative time: -250000
    // microseconds split into -1 s and 750000000 ns.
    const seconds whole = floor<seconds>(time);
    const timespec setting{whole.count(), nanoseconds(time - whole).count()};
    return clock_settime(CLOCK_REALTIME, &setting) == 0;
  }

 private:
  static microseconds Read(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return floor<microseconds>(seconds(now.tv_sec) + nanoseconds(now.tv_nsec));
  }
};

struct ClockState {
  MachineClock machine;
  std::atomic<ClockSource*> source{&machine};
  std::atomic<std::int64_t> offsetMillis{0};

  std::mutex mutex;  // guards what follows
  std::optional<seconds> anchor;
  microseconds lastCounter{0};
  seconds elapsedBase = seconds::max();
  std::function<void()> resetCallback;
  ClockOffsetCallback offsetCallback;
};

// Never destroyed: threads may read the clock while the process exits.
ClockState& State() {
  static auto* state = new ClockState;
  return *state;
}

ClockSource& Source() { return *State().source.load(); }

microseconds Anchored_Time() {
  ClockState& state = State();
  // Locked before the counter is read. Otherwise a thread that read 5 but got the lock after one
  // that read 6 would seem to see the counter go back, and would anchor again.
  std::lock_guard lock(state.mutex);
  const microseconds counter = Source().Counter();
  if (!state.anchor || counter < state.lastCounter) {
    // The fraction comes from the counter: a system time of 1000.7 s at counter 50.2 s gives the
    // anchor 950 and the time 1000.2 s.
    state.anchor = floor<seconds>(Source().SystemTime()) - floor<seconds>(counter);
  }
  state.lastCounter = counter;
  return *state.anchor + counter;
}

ClockMicros Split(microseconds time) {
  const seconds whole = floor<seconds>(time);
  return {static_cast<std::uint32_t>(whole.count()),
          static_cast<std::uint32_t>((time - whole).count())};
}

ClockMillis To_Millis(ClockMicros time) { return {time.seconds, time.micros / kMicrosPerMilli}; }

}  // namespace

std::uint32_t Clock_Time_Seconds() { return Clock_Time_Micros().seconds; }

ClockMillis Clock_Time_Millis() { return To_Millis(Clock_Time_Micros()); }

ClockMicros Clock_Time_Micros() {
  return Split(Anchored_Time() + milliseconds(Clock_Get_Offset()));
}

ClockMillis Clock_Time_Millis_Raw() { return To_Millis(Split(Anchored_Time())); }

ClockMicros Clock_Read_Counter() { return Split(Source().Counter()); }

std::uint32_t Elapsed_Micros() {
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  const microseconds counter = Source().Counter();
  // The base starts at the maximum, so the first call sets it: at 12.3 s it becomes 12 and the
  // result is 300000. A counter below the base lowers it, which keeps the difference from going
  // negative.
  state.elapsedBase = std::min(state.elapsedBase, floor<seconds>(counter));
  return static_cast<std::uint32_t>((counter - state.elapsedBase).count());
}

void Clock_Reset() {
  std::unique_lock lock(State().mutex);
  State().anchor.reset();
  // Copied, then called without the lock: the mutex is not recursive, and a callback that read the
  // program time would deadlock.
  const auto callback = State().resetCallback;
  lock.unlock();
  if (callback) callback();
}

void Clock_Set_Reset_Callback(std::function<void()> callback) {
  std::lock_guard lock(State().mutex);
  State().resetCallback = std::move(callback);
}

bool Clock_Has_Reset_Callback() {
  const std::lock_guard lock(State().mutex);
  return static_cast<bool>(State().resetCallback);
}

void Clock_Set_Offset(std::int64_t millis) {
  // The exchange gives each caller the very value it replaced, even when threads race. A change
  // from 500 to 2000 reports 1.5 seconds and the previous 500.
  const std::int64_t previous = State().offsetMillis.exchange(millis);
  if (previous == millis) return;
  std::unique_lock lock(State().mutex);
  const auto callback = State().offsetCallback;
  lock.unlock();
  if (callback)
    callback(static_cast<std::int32_t>(millis - previous) / double{kMillisPerSecond}, previous);
}

std::int64_t Clock_Get_Offset() { return State().offsetMillis; }

void Clock_Set_Offset_Callback(ClockOffsetCallback callback) {
  std::lock_guard lock(State().mutex);
  State().offsetCallback = std::move(callback);
}

bool Clock_Has_Offset_Callback() {
  const std::lock_guard lock(State().mutex);
  return static_cast<bool>(State().offsetCallback);
}

// A signal that asks the program to end cuts the pause short.
void Sleep_Seconds_Micros(std::uint32_t wholeSeconds, std::uint32_t micros) {
  // Rounded up, since a pause of 1 microsecond would otherwise become 0 milliseconds.
  Wait_For_End_Signal(
      std::chrono::ceil<milliseconds>(seconds(wholeSeconds) + microseconds(micros)));
}

void Sleep_Current_Thread(std::uint32_t millis) {
  std::this_thread::sleep_for(milliseconds(millis));
}

void Sleep_Seconds(std::uint32_t wholeSeconds) { Sleep_Seconds_Micros(wholeSeconds, 0); }

void Set_Clock_Source(ClockSource* source) {
  ClockState& state = State();
  std::lock_guard lock(state.mutex);
  state.source = source != nullptr ? source : &state.machine;
  // The anchor and the base come from the old source's counter. lastCounter can stay, since it is
  // compared only while an anchor is set.
  state.anchor.reset();
  state.elapsedBase = seconds::max();
}

bool Set_System_Clock(microseconds sinceEpoch) { return Source().SetSystemTime(sinceEpoch); }

microseconds Get_System_Clock() { return Source().SystemTime(); }

}  // namespace kiv
