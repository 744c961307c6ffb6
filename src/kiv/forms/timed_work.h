// What the forms' timers drive: the clock, the program's timed events and the received packets.
#pragma once

#include <cstdint>

#include "kiv/toolkit/window_handle.h"

namespace kiv {

// One turn, and more while packets wait. Unless it is the clock's own tick, it does nothing while
// the network runs and no packet waits.
void Run_Timed_Work(WindowHandle form, bool clockTick);

// Grows by one in each clock second in which timed work runs.
int64_t Timer_Seconds();

}  // namespace kiv
