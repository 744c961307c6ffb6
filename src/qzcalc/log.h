// The bridge's trace, and its error boxes, which are traced too.
#pragma once

#include <string_view>

#include "platform/win_error.h"

namespace kiv::qzcalc {

// With QZ_LOG_EXCEL, appends the line to "qzexcel.log" in the current directory.
void Log_Message(std::string_view line);

// For the office suite, whose talk is not the user's business: "qzexcel.log" with QZ_LOG_EXCEL,
// else nowhere. Opened on first use, and kept until the bridge ends.
int Log_Descriptor_For_Others();

// `cause` is the error of the system call that failed, if one did.
void Show_Bridge_Error(std::string_view text, WinError cause = WinError::None);

}  // namespace kiv::qzcalc
