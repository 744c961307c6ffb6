// Where the scheduler daemon keeps its schedules. The launcher edits them too.
#pragma once

#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace kiv::daemon_settings {

inline constexpr std::string_view kProgram = "Program";
inline constexpr std::string_view kSwitches = "DaemonSwitches";
inline constexpr std::string_view kServiceName = "ServiceName";

// In the switches, this ends a daemon at its next minute.
inline constexpr char kDownSwitch = 'D';

// The key of all daemons, and that of one.
std::string Root_Key();
std::string Key(std::string_view serviceName);

// Held by the daemon that serves that name.
inline std::string Running_Flag(std::string_view serviceName) {
  return std::string(serviceName) + 'D';
}

// Text values are stored with their terminating zero.
std::optional<std::string> Read_Text(std::string_view key, std::string_view name);
bool Write_Text(std::string_view key, std::string_view name, std::string_view text);

}  // namespace kiv::daemon_settings
