// Reports: the entry points for the rest of the run-time. Interpreter thread only.
#pragma once

#include "qz/base/runtime_error.h"
#include "qz/program/object_def.h"

namespace kiv::rz {

// Registers the statements and hooks of reports. Report_Host() must be filled in too.
void Install_Reports();

// Prints the report, or hands it to the generator. Neither is waited for; errors are raised.
void Run_Report(const ObjectDef& report);

// Those of the running report (ReportEngine::PendingRecords); 0 outside a report.
uint32_t Report_Pending_Records();

// Sends the report to a browser as an HTML page: with zeros, to the one whose request is being
// served. The error is for the caller to raise.
RuntimeError Present_Object_Page(const ObjectDef& report, uint32_t address, uint16_t port);

}  // namespace kiv::rz
