// qzcalc: empties the export queue that its environment names into an office suite's spreadsheet.
#pragma once

#include <string_view>

namespace kiv::qzcalc {

// One whole export. Answers the status of the last record, or 0 when it never got to the records.
int Run_Calc_Bridge(std::string_view commandLine);

}  // namespace kiv::qzcalc
