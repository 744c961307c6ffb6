// Passes the export on to qzcalc, which reads the same queue.
#pragma once

#include <string_view>

#include "platform/paths.h"

namespace kiv::xlauto {

// Returns when qzcalc has ended. It runs with the suite's folders at the front of its PATH.
void Run_Calc_Bridge(const fs::path& suiteProgram, std::string_view arguments);

}  // namespace kiv::xlauto
