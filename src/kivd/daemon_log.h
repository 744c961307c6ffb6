// kivd.log, and the errors that end the daemon.
#pragma once

#include <fmt/format.h>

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

// The log lies under the current directory. The first failure to write it is fatal.
void Write_Log_Entry(std::string_view message);

template <typename... Args>
void Daemon_Log(fmt::format_string<Args...> format, Args&&... args) {
  Write_Log_Entry(fmt::format(format, std::forward<Args>(args)...));
}

void Show_Error(std::string_view text);

}  // namespace kiv::kivd
