// QZCTCHK: instead of running, find out which of the program's keyed files a data file is, and
// check its keys.
#pragma once

#include <string>

namespace kiv {

// The findings go to the trace log.
void Run_Program_Check(const std::string& dataFile);

}  // namespace kiv
