#include "kiv/forms/timed_work.h"

#include "kiv/forms/form_hooks.h"
#include "kiv/forms/status_bar.h"
#include "kiv/forms/ventana.h"
#include "kiv/forms/window_list.h"
#include "kiv/toolkit/loop.h"
#include "qz/base/clock.h"
#include "qz/base/local_time.h"
#include "qz/base/trace_log.h"
#include "qz/interpreter/events.h"

namespace kiv {
namespace {

// Qt cannot say whether input waits, so a backlog is worked off in slices.
constexpr auto kSlice = std::chrono::milliseconds(10);
// Fewer messages than this in a second, with more waiting, is worth a trace line.
constexpr int64_t kHealthyMessageRate = 30;
constexpr int kNetworkOff = -1;
// Above this the trace calls the backlog a flag rather than a count.
constexpr int kMostPendingNamed = 9999;

struct TimedWorkState {
  uint32_t clockSecond = 0;
  int64_t seconds = 0;
  int previousPending = 0;
  int64_t previousProcessed = 0;
};

TimedWorkState state;

int Pending_Packets() {
  const auto& pending = Form_Hooks().pendingPackets;
  return pending ? pending().value_or(kNetworkOff) : kNetworkOff;
}

void Watch_Backlog(const std::tm& time, uint32_t millis, int pending) {
  const auto& count = Form_Hooks().processedMessages;
  const int64_t processed = count ? count() : 0;
  const int64_t growth = processed - state.previousProcessed;
  if (growth < 0) return;
  if (growth < kHealthyMessageRate && growth * 11 / 10 < state.previousPending) {
    Trace(LogDetailFlags::Messages,
          "Mensajes Pendientes Y Procesados hour = {:02}:{:02}:{:02}:{:03} prev_pend_mss = {}"
          " pend_mss = {} diff_processed_mss = {} processed_mss = {} prev_processed_mss = {}",
          time.tm_hour, time.tm_min, time.tm_sec, millis, state.previousPending, pending, growth,
          processed, state.previousProcessed);
  }
  state.previousPending = pending;
  state.previousProcessed = processed;
}

void Follow_Clock(int pending) {
  const ClockMillis now = Clock_Time_Millis();
  if (std::exchange(state.clockSecond, now.seconds) == now.seconds) return;
  ++state.seconds;
  const std::tm time = Local_Time_Parts(now.seconds);
  Watch_Backlog(time, now.millis, pending);
  if (const Ventana* main = Main_Ventana(); main && main->StatusBar()) {
    main->StatusBar()->SetClockText(
        fmt::format(" {:02}:{:02}:{:02}", time.tm_hour, time.tm_min, time.tm_sec));
  }
}

}  // namespace

void Run_Timed_Work(WindowHandle form, bool clockTick) {
  int pending = Pending_Packets();
  if (pending == 0 && !clockTick) return;
  const TimerNestingScope running(Timer_Nesting() + 1);
  const auto sliceEnd = std::chrono::steady_clock::now() + kSlice;
  do {
    Follow_Clock(pending);
    Timer_Tick();
    pending = Pending_Packets();
    if (pending < 1) return;
  } while (std::chrono::steady_clock::now() < sliceEnd);

  if (Log_Wants(LogDetailFlags::Messages) || Log_Wants(LogDetailFlags::Windows)) {
    Trace("MensajesWindows {} = {} timer_count = {} keyb_status = 0",
          pending > kMostPendingNamed ? "Flag Mensajes" : "Mensajes pendientes", pending,
          Timer_Nesting());
  }
  Post_Message_Once(form, VWM_KICK_TIMER);
}

int64_t Timer_Seconds() { return state.seconds; }

}  // namespace kiv
