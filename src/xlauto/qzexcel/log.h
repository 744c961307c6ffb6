// The bridge's trace, and its error boxes, which are traced too. The trace never stops the program.
#pragma once

#include <source_location>
#include <string_view>

#include "platform/win_error.h"
#include "qz/base/language.h"

namespace kiv::xlauto {

// Any level but 0 opens the file, "qzexcel.log" or QZEXCELLOGFILE, and writes the header.
void Log_Enable(int level);
void Log_Close();

void Log_Line(std::string_view text, std::source_location at = std::source_location::current());
void Log_Line(const LocalText& text, std::source_location at = std::source_location::current());

// For the programs that the bridge hands a workbook to, whose talk is not the user's business:
// the trace's file while it is open, else nowhere. Valid until Log_Close.
int Log_Descriptor_For_Others();

inline constexpr std::string_view kBoxTitle = "Excel Data Transfer";

// `cause` is the error of the system call that failed, if one did.
void Show_Bridge_Error(std::string_view text, WinError cause = WinError::None);

}  // namespace kiv::xlauto
