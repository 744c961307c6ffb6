// A report that the generator lays out: its bands are walked once, into data files.
#pragma once

#include "qz/program/object_def.h"

namespace kiv::rz {

// Returns once the job is queued. False for a report without bands, or without a work directory.
bool Run_Report_Generator(const ObjectDef& report);

}  // namespace kiv::rz
