// What happens in design mode when a report has no template: one is generated from the report's
// description and opened in the designer. It serves the next run.
#pragma once

#include "repgen/parameters.h"

namespace kiv::repgen {

// True only when there was a template after all.
bool Design_Run(const ReportParameters& parameters);

}  // namespace kiv::repgen
