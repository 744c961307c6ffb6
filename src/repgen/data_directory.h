// The files and the named connection through which the engine finds a run's data.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/win_error.h"
#include "repgen/parameters.h"

namespace kiv::repgen {

// The file in the data directory that the program and this run hold shared while they use it.
inline constexpr std::string_view kWorkFolderClaim = ".en-uso";

// Declares every CSV file of the data directory as delimited by ';'. Answers the path of a file
// that could not be written, with why.
std::optional<std::pair<std::string, WinError>> Write_Schema_Ini(
    const ReportParameters& parameters);

enum class Connection { Registered, NoSettings, NoKey, NotWritten };
Connection Register_Connection(const std::string& name, const std::string& directory);

// Only what belongs to this report, and nothing when no data directory was named.
void Remove_Report_Files(const ReportParameters& parameters);

}  // namespace kiv::repgen
