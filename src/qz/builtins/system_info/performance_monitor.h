// The thread that samples the performance counters once a second. Interpreter thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "qz/builtins/system_info/performance_counters.h"

namespace kiv {

// Each does nothing when there is nothing to do. False when the sampling thread cannot start.
bool PerfMon_Start();
void PerfMon_Stop();

// Those of the rounds since the last call; empty unless it is running.
PerfStatistics PerfMon_Take_Statistics();

// The listener is told, on the sampler's thread, when the counters stop being readable.
void On_PerfMon_Failure(std::function<void(uint16_t status, std::string_view text)> listener);

}  // namespace kiv
