#include "qz/base/schedules/daemon_settings.h"

#include <algorithm>

namespace kiv::daemon_settings {

std::string Root_Key() { return settings::User_Key(R"(SOFTWARE\Corvane-Daemons\Daemons\)"); }

std::string Key(std::string_view serviceName) {
  // A service name is a window title: a backslash in it must not make one daemon's key another's
  // parent.
  std::string name(serviceName);
  std::ranges::replace(name, '\\', '/');
  return Root_Key() + name;
}

std::optional<std::string> Read_Text(std::string_view key, std::string_view name) {
  const auto value = settings::Read(key, name);
  if (!value) return std::nullopt;
  return value->data.substr(0, value->data.find('\0'));
}

bool Write_Text(std::string_view key, std::string_view name, std::string_view text) {
  return settings::Write(key, {.name = std::string(name), .data = std::string(text) + '\0'});
}

}  // namespace kiv::daemon_settings
