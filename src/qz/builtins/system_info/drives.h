// Mounted file systems, which programs know as drives. A drive's root is a program path that ends
// in its separator.
#pragma once

#include <string>
#include <vector>

#include "qz/builtins/system_info/system_information.h"

namespace kiv {

// The fixed drives in whose root this user can write, and those of file servers if asked.
std::vector<std::string> List_Local_Drives(bool withRemote);

Collected SysInfo_Drives(SysInfoTable& table);

}  // namespace kiv
