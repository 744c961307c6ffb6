// qzexcel: empties the export queue that its environment names into a workbook, or has qzcalc do
// so.
#pragma once

#include <string_view>

namespace kiv::xlauto {

// One whole export. Whatever goes wrong is shown to the user.
void Run_Excel_Bridge(std::string_view commandLine);

}  // namespace kiv::xlauto
