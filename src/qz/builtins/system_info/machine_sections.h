// The sections of system information on the operating system and this process.
#pragma once

#include "qz/builtins/system_info/system_information.h"

namespace kiv {

Collected SysInfo_System(SysInfoTable& table);
Collected SysInfo_Memory(SysInfoTable& table);
Collected SysInfo_Environment(SysInfoTable& table);
Collected SysInfo_DateTime(SysInfoTable& table);
Collected SysInfo_Browser_Version(SysInfoTable& table);

}  // namespace kiv
