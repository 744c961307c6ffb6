// One directive, from the template check to the clean-up.
#pragma once

#include "repgen/parameters.h"

namespace kiv::repgen {

// False when a step failed; the log says which, and the data directory is left as it is.
bool Run_Directive(const ReportParameters& parameters);

}  // namespace kiv::repgen
