// Having this application started again: by the scheduler daemon, or at once by the launcher.
#pragma once

#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

// Registers HORA_ARRANQUE, and lets REINICIAR work.
void Install_Launching();

enum class ScheduleResult { Started = 0, NoName = 1, DaemonNotStarted = 2 };

// Without a name the schedule takes the main window's title.
ScheduleResult Schedule_Program(std::string_view time, std::string_view switches,
                                std::string_view name);

RuntimeError Restart_Via_Launcher();

}  // namespace kiv
