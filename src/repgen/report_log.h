// The log of one run. The main program shows its last line when the run fails, less the first
// twenty characters, which are the time.
#pragma once

#include <string_view>

namespace kiv::repgen {

// Until then, and when the file cannot be opened, nothing is written.
void Open_Report_Log(std::string_view programPath);
void Close_Report_Log();

void Report_Log(std::string_view text);
void Report_Log_Detail(std::string_view operation, std::string_view status);
// Also on standard error, whether the log is open or not: the main program logs what a run that
// failed wrote there, and a person who runs it by hand reads it.
void Report_Error(std::string_view code, std::string_view text, std::string_view title);

}  // namespace kiv::repgen
