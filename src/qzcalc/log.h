// The bridge's trace, and its error boxes, which are traced too.
#pragma once

#include <string_view>

#include "platform/win_error.h"

namespace kiv::qzcalc {

// With QZ_LOG_EXCEL, appends the line to "qzexcel.log" in the current directory.
void Log_Message(std::string_view line);

// `cause` is the error of the system call that failed, if one did.
void Show_Bridge_Error(std::string_view text, WinError cause = WinError::None);

}  // namespace kiv::qzcalc
