#include "qz/builtins/system_info/performance_monitor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/win_error.h"

namespace kiv {
namespace {

constexpr std::chrono::seconds kRoundPeriod{1};

struct {
  std::mutex mutex;
  std::condition_variable_any wakeUp;
  PerfMonitor monitor;
  std::function<void(uint16_t, std::string_view)> onFailure;
  std::jthread sampler;  // last, so that it ends before the rest goes
} state;

void PerfMonThreadProc(const std::stop_token& stop) {
  std::unique_lock lock(state.mutex);
  for (bool failing = false; !stop.stop_requested();) {
    const bool collected =
        state.monitor.Collect(std::chrono::steady_clock::now().time_since_epoch());
    if (!collected && !failing && state.onFailure) {
      state.onFailure(Number_Of(WinError::FileNotFound),
                      "PM: Not updating performance information.");
    }
    failing = !collected;
    state.wakeUp.wait_for(lock, stop, kRoundPeriod, [] { return false; });
  }
}

}  // namespace

bool PerfMon_Start() {
  if (state.sampler.joinable()) return true;
  try {
    state.sampler = std::jthread(PerfMonThreadProc);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void PerfMon_Stop() {
  state.sampler = {};
  state.monitor = PerfMonitor();
}

PerfStatistics PerfMon_Take_Statistics() {
  const std::lock_guard lock(state.mutex);
  return state.monitor.TakeStatistics();
}

void On_PerfMon_Failure(std::function<void(uint16_t, std::string_view)> listener) {
  state.onFailure = std::move(listener);
}

}  // namespace kiv
