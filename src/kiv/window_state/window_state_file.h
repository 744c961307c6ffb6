// Saving the open windows to a file, and opening them again (docs/window-placement.md).
// GUI thread only. Errors are answered, not raised.
#pragma once

#include <string_view>

#include "qz/base/runtime_error.h"

namespace kiv {

// Writes nothing when no window is open. After a failure the earlier file is still there.
RuntimeError Save_Window_States(std::string_view file);

// The main window takes its state at once. The others are asked to close, and the saved ones are
// then opened from the message loop, each by the one before it.
RuntimeError Restore_Window_States(std::string_view file);

}  // namespace kiv
