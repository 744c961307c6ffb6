// The section "pcm": how busy the machine has been since it was last asked for.
#pragma once

#include "qz/builtins/system_info/performance_counters.h"
#include "qz/builtins/system_info/system_information.h"

namespace kiv {

// A counter without new samples gets no rows.
void Add_Counter_Rows(SysInfoTable& table, const PerfStatistics& statistics);

// The first request starts the monitor.
Collected SysInfo_Performance(SysInfoTable& table);

}  // namespace kiv
