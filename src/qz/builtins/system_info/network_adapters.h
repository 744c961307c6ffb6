// The machine's network adapters and their IPv4 addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "qz/builtins/system_info/system_information.h"

namespace kiv {

// The twelve hexadecimal digits of the adapter that has this dotted address.
std::optional<std::string> Adapter_Mac_Address(std::string_view address);

Collected SysInfo_TcpIp(SysInfoTable& table);

}  // namespace kiv
