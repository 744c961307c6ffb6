// What the main program does when it faults: a report in the trace log, a dump, and a box.
#pragma once

namespace kiv {

void Install_Crash_Exception_Filter();

// A dying process cannot be trusted with a window, so it starts the program afresh to show the
// box. True when that is why this process runs, and the box has been answered.
bool Show_Crash_Notice();

}  // namespace kiv
