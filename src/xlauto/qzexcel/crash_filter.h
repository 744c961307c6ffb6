// What a crash in the middle of an export leaves behind: a report that says where it stopped.
#pragma once

#include <string_view>

namespace kiv::xlauto {

// A damaged process cannot open a window, so it starts this program anew with this argument and
// the report as the next.
inline constexpr std::string_view kShowReportOption = "--show-crash-report";

// In the present language. The report is appended to "qzexcel.log" in the current directory.
void Install_Bridge_Crash_Filter();

void Note_Last_Position(std::string_view address);

}  // namespace kiv::xlauto
