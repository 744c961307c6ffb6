// kivd.log, and the errors that end the daemon.
#pragma once

#include <fmt/format.h>

#include <ctime>
#include <string>
#include <string_view>

#include "platform/win_error.h"

namespace kiv::kivd {

// Thrown to main(), which reports it and deletes the daemon's registration.
struct FatalError {
  WinError code;
  std::string_view text;
};

[[noreturn]] inline void Daemon_Fatal(WinError code, std::string_view text) {
  throw FatalError{code, text};
}

// The moment that the daemon took last, at its start and at the beginning of each cycle. Entries
// get a header line with it when it is not the one of the header before, so that one cycle's
// entries share one header, however long the cycle takes.
void Set_Log_Clock(std::time_t now);

// The log lies under the current directory. The first failure to write it is fatal.
void Write_Log_Entry(std::string_view message);

template <typename... Args>
void Daemon_Log(fmt::format_string<Args...> format, Args&&... args) {
  Write_Log_Entry(fmt::format(format, std::forward<Args>(args)...));
}

void Show_Error(std::string_view text);

}  // namespace kiv::kivd
